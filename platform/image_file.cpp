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

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/crc32.h"

namespace Orvane::Platform {

static_assert(STBI_MAX_DIMENSIONS == Max_Image_Side, "decoder limit and header check agree");

namespace {

bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// Reads at most `limit` bytes of the file; false when it cannot be read or holds more (an
// endless device such as /dev/zero named as an image ends here too).
bool Read_Whole_File(const char* path, std::size_t limit, std::vector<std::uint8_t>* bytes,
                     std::string* why) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return Fail(why, std::string("cannot be opened (") + std::strerror(errno) + ")");
    std::uint8_t chunk[65536];
    std::size_t n = 0;
    bool within = true;
    while (within && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        within = bytes->size() + n <= limit;
        if (within) bytes->insert(bytes->end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (!within) return Fail(why, "holds more than " + std::to_string(limit) + " bytes");
    if (failed) return Fail(why, std::string("cannot be read (") + std::strerror(error) + ")");
    return true;
}

std::uint32_t Big_Endian(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

// Width and height from a PNG's signature and leading IHDR chunk, before anything is decoded.
bool Png_Header_Size(const std::uint8_t* data, std::size_t size, std::int64_t* width,
                     std::int64_t* height) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 24 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    *width = Big_Endian(data + 16);
    *height = Big_Endian(data + 20);
    return true;
}

// "chunk IDAT at byte 33"; a type byte that is no letter shows as '?'.
std::string Chunk_Label(const std::uint8_t* chunk, std::size_t at) {
    std::string type;
    for (int i = 4; i < 8; ++i) type += std::isalpha(chunk[i]) ? static_cast<char>(chunk[i]) : '?';
    return "chunk " + type + " at byte " + std::to_string(at);
}

// Every chunk's declared length lies within the file and its CRC matches its type and data,
// up to IEND or the file's end. The decoder sizes its buffer for the compressed data from
// these lengths before it reads them, so a short file claiming a chunk of gigabytes would be a
// gigabyte allocation; and it checks no CRC itself, so a damaged file would be drawn as
// whatever its damaged data decodes to.
// `*seen_data` and `*ended` say whether an IDAT chunk and the IEND chunk were reached.
bool Png_Chunks_Sound(const std::uint8_t* data, std::size_t size, bool* seen_data, bool* ended,
                      std::string* why) {
    std::size_t at = 8;
    *seen_data = false;
    *ended = false;
    while (size - at >= 8) {
        const std::uint8_t* chunk = data + at;
        const std::size_t length = Big_Endian(chunk);
        if (size - at < 12 || length > size - at - 12)
            return Fail(why, Chunk_Label(chunk, at) + " claims " + std::to_string(length) +
                                 " bytes, past the end of the file");
        if (Crc32(chunk + 4, length + 4) != Big_Endian(chunk + 8 + length))
            return Fail(why, Chunk_Label(chunk, at) + " fails its CRC check (the file is damaged)");
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            *ended = true;
            return true;
        }
        // An empty image-data chunk before any data would have the decoder copy nothing to a
        // buffer it has not made yet (undefined behaviour); such a file is malformed here.
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
            if (length == 0 && !*seen_data)
                return Fail(why, Chunk_Label(chunk, at) + " is empty, before any image data");
            *seen_data = true;
        }
        at += 12 + length;
    }
    return true;  // fewer bytes than a chunk header left: the decoder reads them as nothing
}

bool Fits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= Max_Image_Side && height <= Max_Image_Side &&
           static_cast<std::int64_t>(width) * height <= Max_Image_Pixels;
}

std::string Too_Large(const char* has, std::int64_t width, std::int64_t height) {
    return std::string(has) + " " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than a texture may have (" + std::to_string(Max_Image_Side) +
           " per side, " + std::to_string(Max_Image_Pixels) + " pixels)";
}

// What the checks before decoding found.
struct Png_Layout {
    std::int64_t width = 0;  // the header's sides
    std::int64_t height = 0;
    bool seen_data = false;  // an IDAT chunk
    bool ended = false;      // the IEND chunk
};

// Everything a file must pass before the decoder sees it: not empty, not too long for the
// decoder's int length, a PNG signature and IHDR, sides within the limits, every chunk within
// the file and matching its CRC.
bool Check_Png(const std::uint8_t* data, std::size_t size, Png_Layout* layout, std::string* why) {
    if (!data || size == 0) return Fail(why, "is empty");
    if (size > static_cast<std::size_t>(INT_MAX))
        return Fail(why, "holds more than " + std::to_string(INT_MAX) + " bytes");
    if (!Png_Header_Size(data, size, &layout->width, &layout->height))
        return Fail(why, "is no PNG image (only PNG is read)");
    if (layout->width == 0 || layout->height == 0)
        return Fail(why, "has no pixels (" + std::to_string(layout->width) + " x " +
                             std::to_string(layout->height) + ")");
    if (!Fits(layout->width, layout->height))
        return Fail(why, Too_Large("has", layout->width, layout->height));
    return Png_Chunks_Sound(data, size, &layout->seen_data, &layout->ended, why);
}

}  // namespace

int Next_Power_Of_Two(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

bool Load_Texture_Image(const char* path, Rgba_Image* image, std::string* why) {
    *image = Rgba_Image{};
    if (!path) return Fail(why, "has no name");
    std::vector<std::uint8_t> bytes;
    if (!Read_Whole_File(path, Max_Image_File_Bytes, &bytes, why)) return false;
    return Decode_Texture_Image(bytes.data(), bytes.size(), image, why);
}

bool Decode_Texture_Image(const std::uint8_t* data, std::size_t size, Rgba_Image* image,
                          std::string* why) {
    *image = Rgba_Image{};
    Png_Layout layout;
    if (!Check_Png(data, size, &layout, why)) return false;
    const int length = static_cast<int>(size);

    int width = 0, height = 0, channels = 0;

    stbi_uc* decoded = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!decoded)
        return Fail(why, std::string("cannot be decoded (") + stbi_failure_reason() + ")");
    if (!Fits(width, height)) {
        stbi_image_free(decoded);
        return Fail(why, Too_Large("decodes to", width, height));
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
    if (!ok) {
        *image = Rgba_Image{};
        return Fail(why, "cannot be stretched to " + std::to_string(target_width) + " x " +
                             std::to_string(target_height) + " pixels");
    }
    return true;
}

bool Read_Texture_Size(const char* path, int* width, int* height, std::string* why) {
    *width = 0;
    *height = 0;
    if (!path) return Fail(why, "has no name");
    std::vector<std::uint8_t> bytes;
    if (!Read_Whole_File(path, Max_Image_File_Bytes, &bytes, why)) return false;
    Png_Layout layout;
    if (!Check_Png(bytes.data(), bytes.size(), &layout, why)) return false;
    // The decoder's own reading of the header (bit depth, colour type, methods) and, for a
    // palette image, of the chunks up to the first image data. A file it refuses there, and
    // one without image data or without its end, the decoder refuses too: it is asked, so
    // that the reason given is its own (the header reader's reason is a general one).
    int header_width = 0, header_height = 0, channels = 0;
    const bool header_read = stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                   &header_width, &header_height, &channels) != 0;
    if (!header_read || !layout.seen_data || !layout.ended) {
        Rgba_Image image;
        if (!Decode_Texture_Image(bytes.data(), bytes.size(), &image, why)) return false;
        *width = image.width;
        *height = image.height;
        return true;
    }
    *width = Next_Power_Of_Two(header_width);
    *height = Next_Power_Of_Two(header_height);
    return true;
}

}  // namespace Orvane::Platform
