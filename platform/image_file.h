// Image files for textures: decoded with stb_image to RGBA8 and rescaled to the next power of
// two on each axis (the image scaled to fill it), as the textures of the original platform were.
#pragma once

#include <cstdint>
#include <vector>

namespace Orvane::Platform {

struct Rgba_Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom
};

// Smallest power of two >= n (1 for n <= 1).
int Next_Power_Of_Two(int n);

// Decodes the file and rescales it to power-of-two sides. False (image empty) when the file
// is missing or cannot be decoded.
bool Load_Texture_Image(const char* path, Rgba_Image* image);

}  // namespace Orvane::Platform
