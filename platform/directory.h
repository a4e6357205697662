// Directory listing: the names of the entries of a directory (files and directories alike,
// "." and ".." left out), sorted byte-wise with strcmp so that the order is the same on every
// machine.
#pragma once

#include <string>
#include <vector>

namespace Orvane::Platform {

// False when the directory cannot be opened; `names` is then empty.
bool List_Directory(const char* path, std::vector<std::string>* names);

}  // namespace Orvane::Platform
