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

// The CRC-32 that PNG chunks carry (reflected polynomial 0xEDB88320).
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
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
bool Png_Chunks_Sound(const std::uint8_t* data, std::size_t size, std::string* why) {
    std::size_t at = 8;
    bool seen_data = false;
    while (size - at >= 8) {
        const std::uint8_t* chunk = data + at;
        const std::size_t length = Big_Endian(chunk);
        if (size - at < 12 || length > size - at - 12)
            return Fail(why, Chunk_Label(chunk, at) + " claims " + std::to_string(length) +
                                 " bytes, past the end of the file");
        if (Crc32(chunk + 4, length + 4) != Big_Endian(chunk + 8 + length))
            return Fail(why, Chunk_Label(chunk, at) + " fails its CRC check (the file is damaged)");
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) return true;
        // An empty image-data chunk before any data would have the decoder copy nothing to a
        // buffer it has not made yet (undefined behaviour); such a file is malformed here.
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
            if (length == 0 && !seen_data)
                return Fail(why, Chunk_Label(chunk, at) + " is empty, before any image data");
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

std::string Too_Large(const char* has, std::int64_t width, std::int64_t height) {
    return std::string(has) + " " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than a texture may have (" + std::to_string(Max_Image_Side) +
           " per side, " + std::to_string(Max_Image_Pixels) + " pixels)";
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
    if (!data || size == 0) return Fail(why, "is empty");
    if (size > static_cast<std::size_t>(INT_MAX))
        return Fail(why, "holds more than " + std::to_string(INT_MAX) + " bytes");
    const int length = static_cast<int>(size);

    std::int64_t header_width = 0, header_height = 0;
    if (!Png_Header_Size(data, size, &header_width, &header_height))
        return Fail(why, "is no PNG image (only PNG is read)");
    if (header_width == 0 || header_height == 0)
        return Fail(why, "has no pixels (" + std::to_string(header_width) + " x " +
                             std::to_string(header_height) + ")");
    if (!Fits(header_width, header_height))
        return Fail(why, Too_Large("has", header_width, header_height));

    if (!Png_Chunks_Sound(data, size, why)) return false;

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

}  // namespace Orvane::Platform
