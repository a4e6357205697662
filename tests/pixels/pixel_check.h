// Helpers for reading back pictures: packed ARGB colours compared channel by channel with a
// tolerance (software rasterisers round blends and products to within a step or two).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Pixel_Check {

inline std::uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

inline int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

inline std::string Hex(std::uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", argb);
    return text;
}

// Red, green and blue each within `tolerance` of the expected colour (alpha of the back
// buffer is not compared: the window's framebuffer may have none).
inline ::testing::AssertionResult Rgb_Near(std::uint32_t actual, std::uint32_t expected,
                                           int tolerance = 2) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
            return ::testing::AssertionFailure()
                   << "colour " << Hex(actual) << ", expected " << Hex(expected) << " (+-"
                   << tolerance << " per channel)";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace Pixel_Check
