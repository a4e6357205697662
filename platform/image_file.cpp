#include "platform/image_file.h"

// The decoder is compiled here with PNG alone, private to this file: formats the media set
// never uses are never parsed.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>
#include <stb_image_resize.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace Orvane::Platform {

static_assert(STBI_MAX_DIMENSIONS == Max_Image_Side, "decoder limit and header check agree");

namespace {

// Reads at most `limit` bytes of the file; false when it cannot be read or holds more (an
// endless device such as /dev/zero named as an image ends here too).
bool Read_Whole_File(const char* path, std::size_t limit, std::vector<std::uint8_t>* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::uint8_t chunk[65536];
    std::size_t n = 0;
    bool ok = true;
    while (ok && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        ok = bytes->size() + n <= limit;
        if (ok) bytes->insert(bytes->end(), chunk, chunk + n);
    }
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Width and height from a PNG's signature and leading IHDR chunk, before anything is decoded.
bool Png_Header_Size(const std::uint8_t* data, std::size_t size, std::int64_t* width,
                     std::int64_t* height) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 24 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    auto big_endian = [data](std::size_t at) {
        return (std::int64_t{data[at]} << 24) | (std::int64_t{data[at + 1]} << 16) |
               (std::int64_t{data[at + 2]} << 8) | std::int64_t{data[at + 3]};
    };
    *width = big_endian(16);
    *height = big_endian(20);
    return true;
}

// Every chunk's declared length lies within the file, up to IEND or the file's end. The
// decoder sizes its buffer for the compressed data from these lengths before it reads them,
// so a short file claiming a chunk of gigabytes would be a gigabyte allocation.
bool Png_Chunks_Fit(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 8;
    bool seen_data = false;
    while (size - at >= 8) {
        const std::size_t length = (std::size_t{data[at]} << 24) |
                                   (std::size_t{data[at + 1]} << 16) |
                                   (std::size_t{data[at + 2]} << 8) | std::size_t{data[at + 3]};
        if (size - at < 12 || length > size - at - 12) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
        // An empty image-data chunk before any data would have the decoder copy nothing to a
        // buffer it has not made yet (undefined behaviour); such a file is malformed here.
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) {
            if (length == 0 && !seen_data) return false;
            seen_data = true;
        }
        at += 12 + length;
    }
    return true;  // fewer bytes than a chunk header left: the decoder reads them as nothing
}

bool Fits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= Max_Image_Side && height <= Max_Image_Side &&
           static_cast<std::int64_t>(width) * height <= Max_Image_Pixels;
}

}  // namespace

int Next_Power_Of_Two(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

bool Load_Texture_Image(const char* path, Rgba_Image* image) {
    *image = Rgba_Image{};
    if (!path) return false;
    std::vector<std::uint8_t> bytes;
    if (!Read_Whole_File(path, Max_Image_File_Bytes, &bytes)) return false;
    return Decode_Texture_Image(bytes.data(), bytes.size(), path, image);
}

bool Decode_Texture_Image(const std::uint8_t* data, std::size_t size, const char* name,
                          Rgba_Image* image) {
    *image = Rgba_Image{};
    if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return false;
    const int length = static_cast<int>(size);

    std::int64_t header_width = 0, header_height = 0;
    if (!Png_Header_Size(data, size, &header_width, &header_height)) return false;
    if (header_width == 0 || header_height == 0) return false;  // no pixels: malformed
    if (!Fits(header_width, header_height)) {
        std::fprintf(stderr,
                     "%s: image of %lld x %lld pixels is larger than a texture may be (%d per "
                     "side, %lld pixels); skipped\n",
                     name ? name : "(image)", static_cast<long long>(header_width),
                     static_cast<long long>(header_height), Max_Image_Side,
                     static_cast<long long>(Max_Image_Pixels));
        return false;
    }

    if (!Png_Chunks_Fit(data, size)) return false;

    int width = 0, height = 0, channels = 0;

    stbi_uc* decoded = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!decoded) return false;
    if (!Fits(width, height)) {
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
