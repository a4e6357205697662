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
        if (std::strcmp(line, "resolution") != 0) continue;
        // "resolution" with no '=' at all (only possible as the file's last, unterminated
        // line) has no value to read: the line is ignored.
        if (equals == length) continue;

        std::size_t x = length;
        for (std::size_t i = equals; i < length; ++i) {
            if (line[i] == 'x') {
                x = i;
                break;
            }
        }
        if (x < length) line[x] = '\0';
        config.width = Platform::Atoi(line + equals + 1);
        // Without an 'x' there is no height text on the line: the height keeps its value
        // (the default, unless an earlier resolution line set it).
        if (x < length) config.height = Platform::Atoi(line + x + 1);
    }
    std::fclose(file);
    return config;
}

void Load_Title(char (&title)[Title_Capacity]) {
    std::strncpy(title, Program_Title, Title_Capacity - 1);
    title[Title_Capacity - 1] = '\0';
}

}  // namespace Orvane
