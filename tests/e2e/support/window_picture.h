// What a window of another program shows, read from the X server (the display of DISPLAY),
// a few measures of a picture that tell the follow view from the overview, and PNG output
// for looking at a picture by eye.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace E2E {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows top to bottom
    bool Empty() const { return pixels.empty(); }
};

// The whole client area of the X window `window` as the server shows it; an empty picture
// when there is no display or the window cannot be read (for example, it has gone).
Picture Read_Window(unsigned long window);

// Pixels of the first lander's tint (its colour is (0.5, 0.5, 1): blue above red and green by
// 50 or more) within the square of side `side` around the picture's centre.
int Blue_Tint_Near_Centre(const Picture& picture, int side);

// Fine detail: the mean absolute difference of horizontally neighbouring pixels, summed over
// red, green and blue. Rock drawn small (many stones on screen) scores high, wide dark tunnel
// low.
double Detail(const Picture& picture);

// Mean of red, green and blue over the picture, 0..255.
double Brightness(const Picture& picture);

// Writes the picture as an 8-bit RGB PNG file; false on failure.
bool Write_Png(const Picture& picture, const std::string& path);

}  // namespace E2E
