// Image files for textures: decoded with stb_image to RGBA8 and rescaled to the next power of
// two on each axis (the image scaled to fill it), as the textures of the original platform were.
//
// Only PNG is decoded (the format of the whole media set); a file of any other format is
// malformed. The file is checked before decoding: an image wider or taller than
// Max_Image_Side, or with more than Max_Image_Pixels, a chunk longer than the file holds and a
// chunk whose CRC does not match its bytes make it malformed too. Nothing is written to
// stderr here: a caller that passes over the file says so, with the reason it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvane::Platform {

constexpr int Max_Image_Side = 8192;
constexpr std::int64_t Max_Image_Pixels = std::int64_t{1} << 26;
// Larger files are malformed without being decoded (the largest image of 2^26 pixels takes
// 256 MiB unpacked; no compressed file of it needs more).
constexpr std::size_t Max_Image_File_Bytes = std::size_t{512} << 20;

struct Rgba_Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom
};

// Smallest power of two >= n (1 for n <= 1).
int Next_Power_Of_Two(int n);

// Decodes the file and rescales it to power-of-two sides. False (image empty) when the file
// is missing, cannot be decoded or is too large; then `*why`, when given, says which in words
// ("cannot be opened (No such file or directory)", "chunk IDAT at byte 33 fails its CRC").
bool Load_Texture_Image(const char* path, Rgba_Image* image, std::string* why = nullptr);

// The same for a file's bytes already in memory.
bool Decode_Texture_Image(const std::uint8_t* data, std::size_t size, Rgba_Image* image,
                          std::string* why = nullptr);

// The power-of-two sides Load_Texture_Image would give the file, without decoding its pixels,
// for a device that keeps none. The file is read whole and passes every check made before
// decoding, and the decoder's reading of its header; a file it refuses gets the same reason
// in `*why` (sides 0). What still differs: a file that passes those checks but whose later
// chunks or compressed data the decoder refuses (data that does not inflate, a damaged
// transparency chunk) is taken here at its header's size.
bool Read_Texture_Size(const char* path, int* width, int* height, std::string* why = nullptr);

}  // namespace Orvane::Platform
