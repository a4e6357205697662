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
// True when the library at `path` is still mapped into the process (dlopen with RTLD_NOLOAD,
// whose reference is given back at once): after Free_Library of its last handle, a library
// that stays is one the loader may not unload, such as one defining unique global symbols.
bool Is_Library_Loaded(const char* path);

}  // namespace Orvane::Platform
