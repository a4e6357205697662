// What the X server shows in a window: the pixels a user would see, read with XGetImage.
#pragma once

#include <cstdint>
#include <vector>

namespace Orvane::Platform {
class Sdl_Window;
}

// The top-left w x h pixels of the window as 0xRRGGBB, rows top to bottom; empty when the
// window is not an X11 window or cannot be read.
std::vector<std::uint32_t> Window_Contents(const Orvane::Platform::Sdl_Window& window, int w,
                                           int h);
