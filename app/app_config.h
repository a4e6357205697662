// The program's configuration: the window size and place from "config.txt", and the window
// title.
//
// The file holds two understood lines, "resolution=<width>x<height>" and "position=<x>,<y>"
// (the window's top-left corner on the screen), each key in lower case at the very start of
// the line with no blanks around the '='; every other line is ignored and the last line of a
// key wins. A missing or unreadable file keeps the defaults, 1280 x 800 at (100, 100),
// silently. On a screen not much larger than the window, the default place runs the window off
// the screen's right and bottom edges: "position=0,0" puts it in the corner.
#pragma once

#include <cstdint>

namespace Orvane {

constexpr std::int32_t Default_Width = 1280;
constexpr std::int32_t Default_Height = 800;
constexpr std::int32_t Default_X = 100;
constexpr std::int32_t Default_Y = 100;
constexpr const char* Config_File = "config.txt";

struct App_Config {
    std::int32_t width = Default_Width;  // outer window size and renderer size, pixels
    std::int32_t height = Default_Height;
    std::int32_t x = Default_X;  // outer window's top-left corner, screen pixels
    std::int32_t y = Default_Y;
};

// Reads the configuration file at `path`. Values that do not parse read as 0 and are taken as
// they are (no range check), as are negative ones. A line without its separator ('x', ',')
// sets the first value only.
App_Config Read_Config(const char* path);

// The window title (and window-class name): "Quarn Lander", in a 100-byte buffer.
constexpr int Title_Capacity = 100;
constexpr const char* Program_Title = "Quarn Lander";
void Load_Title(char (&title)[Title_Capacity]);

}  // namespace Orvane
