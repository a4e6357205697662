#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace Orvane::Platform {

Library_Handle Load_Library(const char* path) {
    if (!path || !*path) return nullptr;
    // A bare name would send dlopen through the library search path; anchor it to the working
    // directory instead.
    if (std::strchr(path, '/') == nullptr) {
        const std::string local = std::string("./") + path;
        return dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* Find_Symbol(Library_Handle library, const char* name) {
    // dlsym with a null handle would search the program's own global scope.
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

void Free_Library(Library_Handle library) {
    if (library) dlclose(library);
}

}  // namespace Orvane::Platform
