#include "platform/image_file.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <cstring>

namespace Orvane::Platform {

int Next_Power_Of_Two(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

bool Load_Texture_Image(const char* path, Rgba_Image* image) {
    *image = Rgba_Image{};
    if (!path) return false;
    int width = 0, height = 0, channels = 0;
    stbi_uc* decoded = stbi_load(path, &width, &height, &channels, 4);
    if (!decoded) return false;
    if (width <= 0 || height <= 0) {
        stbi_image_free(decoded);
        return false;
    }

    const int target_width = Next_Power_Of_Two(width);
    const int target_height = Next_Power_Of_Two(height);
    image->width = target_width;
    image->height = target_height;
    image->pixels.resize(static_cast<std::size_t>(target_width) *
                         static_cast<std::size_t>(target_height) * 4);

    bool ok = true;
    if (target_width == width && target_height == height) {
        std::memcpy(image->pixels.data(), decoded, image->pixels.size());
    } else {
        // Stretched to fill the power-of-two size with a triangle filter, each channel on its
        // own (colour not weighted by alpha), edges clamped.
        ok = stbir_resize_uint8_generic(
                 decoded, width, height, width * 4, image->pixels.data(), target_width,
                 target_height, target_width * 4, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                 STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
    }
    stbi_image_free(decoded);
    if (!ok) *image = Rgba_Image{};
    return ok;
}

}  // namespace Orvane::Platform
