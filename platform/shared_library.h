// Loading shared libraries by explicit path, never through the library search path:
// dlopen(path, RTLD_NOW | RTLD_LOCAL), dlsym, dlclose.
#pragma once

#include <string>

namespace Orvane::Platform {

using Library_Handle = void*;

// Null when the library cannot be loaded.
Library_Handle Load_Library(const char* path);
// The same; on failure the loader's own message goes to *error.
Library_Handle Load_Library(const char* path, std::string* error);
// Null when the symbol is missing.
void* Find_Symbol(Library_Handle library, const char* name);
void Free_Library(Library_Handle library);

}  // namespace Orvane::Platform
