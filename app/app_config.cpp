#include "app/app_config.h"

#include <cstdio>
#include <cstring>

#include "platform/runtime_numbers.h"
#include "platform/text_file.h"

namespace Orvane {

App_Config Read_Config(const char* path) {
    App_Config config;
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) return config;

    char line[Platform::Line_Buffer_Size];
    while (Platform::Read_Line(file, line)) {
        const std::size_t length = std::strlen(line);
        std::size_t equals = length;
        for (std::size_t i = 0; i < length; ++i) {
            if (line[i] == '=') {
                equals = i;
                break;
            }
        }
        if (equals < length) line[equals] = '\0';
        const bool resolution = std::strcmp(line, "resolution") == 0;
        if (!resolution && std::strcmp(line, "position") != 0) continue;
        // A key with no '=' at all (only possible as the file's last, unterminated line) has
        // no value to read: the line is ignored.
        if (equals == length) continue;

        const char separator = resolution ? 'x' : ',';
        std::size_t split = length;
        for (std::size_t i = equals; i < length; ++i) {
            if (line[i] == separator) {
                split = i;
                break;
            }
        }
        if (split < length) line[split] = '\0';
        // Without the separator there is no second value on the line: it keeps its value (the
        // default, unless an earlier line of the key set it).
        std::int32_t& first = resolution ? config.width : config.x;
        std::int32_t& second = resolution ? config.height : config.y;
        first = Platform::Atoi(line + equals + 1);
        if (split < length) second = Platform::Atoi(line + split + 1);
    }
    std::fclose(file);
    return config;
}

void Load_Title(char (&title)[Title_Capacity]) {
    std::strncpy(title, Program_Title, Title_Capacity - 1);
    title[Title_Capacity - 1] = '\0';
}

}  // namespace Orvane
