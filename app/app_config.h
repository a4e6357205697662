// The program's configuration: the window size from "config.txt", and the window title.
//
// The file holds one understood line, "resolution=<width>x<height>" (key in lower case at the
// very start of the line, no blanks around the '='); every other line is ignored and the last
// resolution line wins. A missing or unreadable file keeps the defaults, 1280 x 800, silently.
#pragma once

#include <cstdint>

namespace Orvane {

constexpr std::int32_t Default_Width = 1280;
constexpr std::int32_t Default_Height = 800;
constexpr const char* Config_File = "config.txt";

struct App_Config {
    std::int32_t width = Default_Width;  // outer window size and renderer size, pixels
    std::int32_t height = Default_Height;
};

// Reads the configuration file at `path`. Values that do not parse read as 0 and are taken as
// they are (no range check), as are negative ones.
App_Config Read_Config(const char* path);

// The window title (and window-class name): "Quarn Lander", in a 100-byte buffer.
constexpr int Title_Capacity = 100;
constexpr const char* Program_Title = "Quarn Lander";
void Load_Title(char (&title)[Title_Capacity]);

}  // namespace Orvane
