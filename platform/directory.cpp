/*
 * Gathers a directory's entry names through one open stream, then sorts them, since readdir
 * promises no order.
 */
#include "platform/directory.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

namespace Orvane::Platform {

bool List_Directory(const char* path, std::vector<std::string>* names) {
    names->clear();
    DIR* directory = path ? opendir(path) : nullptr;
    if (!directory) return false;
    while (const dirent* entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // Copied at once, because the next readdir may overwrite the entry.
        names->emplace_back(entry->d_name);
    }
    closedir(directory);
    // Bytes compare as unsigned values, so "B" (66) precedes "a" (97).
    std::sort(names->begin(), names->end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    return true;
}

}  // namespace Orvane::Platform
