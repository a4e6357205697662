#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace Orvane::Platform {

Library_Handle Load_Library(const char* path) { return Load_Library(path, nullptr); }

Library_Handle Load_Library(const char* path, std::string* error) {
    if (!path || !*path) {
        if (error) *error = "no file name";
        return nullptr;
    }
    // A bare name would send dlopen through the library search path; anchor it to the working
    // directory instead.
    const std::string local = std::strchr(path, '/') == nullptr ? std::string("./") + path : path;
    Library_Handle library = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char* message = dlerror();
        *error = message ? message : "cannot be loaded";
    }
    return library;
}

void* Find_Symbol(Library_Handle library, const char* name) {
    // dlsym with a null handle would search the program's own global scope.
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

void Free_Library(Library_Handle library) {
    if (library) dlclose(library);
}

bool Is_Library_Loaded(const char* path) {
    if (!path || !*path) return false;
    const std::string anchored = std::strchr(path, '/') ? path : std::string("./") + path;
    Library_Handle still = dlopen(anchored.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!still) return false;
    dlclose(still);
    return true;
}

}  // namespace Orvane::Platform
