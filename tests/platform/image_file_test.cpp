// Decoding image files to RGBA8 with power-of-two sides.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image_file.h"
#include "support/temp_dir.h"

namespace {

using Orvane::Platform::Load_Texture_Image;
using Orvane::Platform::Next_Power_Of_Two;
using Orvane::Platform::Read_Texture_Size;
using Orvane::Platform::Rgba_Image;

std::string Write_Png(const Temp_Dir& dir, const char* name, int width, int height, std::uint8_t r,
                      std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
    const std::string path = dir.File(name);
    stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
    return path;
}

TEST(Next_Power_Of_Two, Rounds_Up) {
    const int cases[][2] = {{-3, 1},  {0, 1},   {1, 1},     {2, 2},     {3, 4},
                            {50, 64}, {64, 64}, {100, 128}, {129, 256}, {1025, 2048}};
    for (const auto& c : cases) EXPECT_EQ(Next_Power_Of_Two(c[0]), c[1]) << c[0];
}

TEST(Load_Texture_Image, Stretches_To_Power_Of_Two_Sides) {
    Temp_Dir dir;
    Rgba_Image image;
    ASSERT_TRUE(
        Load_Texture_Image(Write_Png(dir, "wide.png", 100, 50, 200, 100, 50, 128).c_str(), &image));
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.height, 64);
    ASSERT_EQ(image.pixels.size(), 128u * 64u * 4u);
    // A flat image stays flat when stretched, colour and alpha alike.
    for (std::size_t i : {std::size_t{0}, image.pixels.size() / 2, image.pixels.size() - 4}) {
        EXPECT_NEAR(image.pixels[i], 200, 1);
        EXPECT_NEAR(image.pixels[i + 1], 100, 1);
        EXPECT_NEAR(image.pixels[i + 2], 50, 1);
        EXPECT_NEAR(image.pixels[i + 3], 128, 1);
    }

    // Power-of-two images come back unchanged, byte for byte.
    ASSERT_TRUE(
        Load_Texture_Image(Write_Png(dir, "square.png", 32, 16, 1, 2, 3, 4).c_str(), &image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 16);
    EXPECT_EQ(image.pixels[0], 1);
    EXPECT_EQ(image.pixels[3], 4);
}

TEST(Load_Texture_Image, Failures_Give_An_Empty_Image_And_Say_Why) {
    Temp_Dir dir;
    Rgba_Image image;
    image.width = 7;
    image.pixels.resize(4);
    std::string why;
    EXPECT_FALSE(Load_Texture_Image(dir.File("missing.png").c_str(), &image, &why));
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_EQ(why, "cannot be opened (No such file or directory)");

    EXPECT_FALSE(
        Load_Texture_Image(dir.Write("broken.png", "\x89PNG not really").c_str(), &image, &why));
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_EQ(why, "is no PNG image (only PNG is read)");
    EXPECT_FALSE(Load_Texture_Image(dir.Write("empty.png", "").c_str(), &image, &why));
    EXPECT_EQ(why, "is empty");
    EXPECT_FALSE(Load_Texture_Image(nullptr, &image));
}

// A PNG chunk: length, type, data and the CRC-32 of type and data (computed bit by bit here,
// apart from the loader's table).
std::string Chunk(const std::string& type, const std::string& data) {
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += static_cast<char>((data.size() >> shift) & 0xFF);
    const std::string covered = type + data;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : covered) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    chunk += covered;
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((crc >> shift) & 0xFF);
    return chunk;
}

// A PNG signature and IHDR chunk announcing the size, with no image data after it.
std::string Png_Header(std::uint32_t width, std::uint32_t height) {
    std::string ihdr;
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) ihdr += static_cast<char>((v >> shift) & 0xFF);
    }
    ihdr += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA, no interlace
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr);
}

TEST(Load_Texture_Image, Oversized_Images_Are_Refused_Before_Decoding) {
    Temp_Dir dir;
    Rgba_Image image;
    // A real, small file of 8388609 x 1 pixels: decoding it and stretching it to a power of
    // two is what must not happen. The reason goes to the caller; stderr hears nothing here.
    const std::vector<std::uint8_t> row(8388609, 0x80);
    const std::string thin = dir.File("thin.png");
    ASSERT_NE(stbi_write_png(thin.c_str(), 8388609, 1, 1, row.data(), 8388609), 0);
    std::string why;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load_Texture_Image(thin.c_str(), &image, &why));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(why,
              "has 8388609 x 1 pixels, more than a texture may have (8192 per side, 67108864 "
              "pixels)");
    EXPECT_TRUE(image.pixels.empty());

    // Headers alone: the size check decides before any chunk or pixel is read. Sizes within
    // the limits get past it and then fail on the missing data.
    const struct {
        std::uint32_t width, height;
        const char* why;
    } cases[] = {{8193, 1, "has 8193 x 1 pixels, more"},
                 {1, 8193, "has 1 x 8193 pixels, more"},
                 {8192, 8193, "has 8192 x 8193 pixels, more"},
                 {16000, 16000, "has 16000 x 16000 pixels, more"},
                 {0x80000000u, 1, "has 2147483648 x 1 pixels, more"},
                 {0, 4, "has no pixels (0 x 4)"},
                 {8192, 8192, "cannot be decoded ("},
                 {1, 8192, "cannot be decoded ("}};
    for (const auto& c : cases) {
        const std::string file = dir.Write("header.png", Png_Header(c.width, c.height));
        EXPECT_FALSE(Load_Texture_Image(file.c_str(), &image, &why));
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.width << " x " << c.height << ": " << why;
    }
}

// Chunk layouts found by the image fuzz target: image-data chunks claiming 2 GiB (refused from
// the chunk lengths before the decoder sizes a buffer for them), and an empty one before any
// data (the decoder would copy nothing into a buffer it has not made). And damaged files the
// decoder would take: it checks no CRC, so a changed byte of image data decodes to other
// pixels; a file cut inside a chunk is refused by that chunk's length.
TEST(Load_Texture_Image, Broken_Chunks_Are_Refused_Naming_The_Chunk) {
    Temp_Dir dir;
    Rgba_Image image;
    const std::string real_file = dir.File("real.png");
    const std::uint8_t pixels[16 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_NE(stbi_write_png(real_file.c_str(), 4, 4, 4, pixels, 16), 0);
    ASSERT_TRUE(Load_Texture_Image(real_file.c_str(), &image));
    std::string real;
    {
        std::ifstream in(real_file, std::ios::binary);
        real.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(real.compare(37, 4, "IDAT"), 0) << "stb writes IHDR, then IDAT at byte 33";
    std::string flipped = real;
    flipped[45] = static_cast<char>(flipped[45] ^ 0x01);  // a byte of the compressed pixels

    const std::pair<std::string, std::string> cases[] = {
        {Png_Header(4, 4) + std::string("\x80\0\0\0IDAT\x78\x9c\0\0\0\0", 14),
         "chunk IDAT at byte 33 claims 2147483648 bytes, past the end of the file"},
        {Png_Header(4, 4) + std::string("\x80\0\0\0IDAT", 8),
         "chunk IDAT at byte 33 claims 2147483648 bytes, past the end of the file"},
        {Png_Header(4, 4) + Chunk("IDAT", "") + Chunk("IEND", ""),
         "chunk IDAT at byte 33 is empty, before any image data"},
        {flipped, "chunk IDAT at byte 33 fails its CRC check (the file is damaged)"},
        {real.substr(0, 50), "chunk IDAT at byte 33 claims "},
        {Png_Header(4, 4) + std::string("\0\0\x10\0I\x1b[2", 8),
         "chunk I??? at byte 33 claims 4096 bytes"},
    };
    for (const auto& [png, why] : cases) {
        std::string said;
        EXPECT_FALSE(Load_Texture_Image(dir.Write("broken.png", png).c_str(), &image, &said));
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_EQ(said.rfind(why, 0), 0u) << said;
    }
}

TEST(Load_Texture_Image, Only_Png_Is_Decoded) {
    Temp_Dir dir;
    Rgba_Image image;
    const std::uint8_t pixel[4] = {10, 20, 30, 255};
    const float hdr_pixel[3] = {1.0f, 0.5f, 0.25f};
    // Valid one-pixel files of other formats, each under a ".png" name: images are known by
    // their contents, so each of these is a malformed file.
    const std::string bmp = dir.File("bmp.png");
    const std::string tga = dir.File("tga.png");
    const std::string hdr = dir.File("hdr.png");
    ASSERT_NE(stbi_write_bmp(bmp.c_str(), 1, 1, 4, pixel), 0);
    ASSERT_NE(stbi_write_tga(tga.c_str(), 1, 1, 4, pixel), 0);
    ASSERT_NE(stbi_write_hdr(hdr.c_str(), 1, 1, 3, hdr_pixel), 0);
    // Photoshop: one RGB pixel, 8 bits, no colour table, resources or layers, raw channels.
    const std::string psd = dir.Write(
        "psd.png", std::string("8BPS\0\x01\0\0\0\0\0\0\0\x03\0\0\0\x01\0\0\0\x01\0\x08\0\x03"
                               "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x0a\x14\x1e",
                               41));
    const std::string gif = dir.Write(
        "gif.png", std::string("GIF89a\x01\0\x01\0\x80\0\0\x0a\x14\x1e\0\0\0,\0\0\0\0\x01\0\x01"
                               "\0\0\x02\x02\x44\x01\0;",
                               35));
    for (const std::string& file : {bmp, tga, hdr, psd, gif}) {
        EXPECT_FALSE(Load_Texture_Image(file.c_str(), &image)) << file;
        EXPECT_TRUE(image.pixels.empty());
    }
}

// Reading only the sides gives what decoding gives, sides or refusal word for word, for good
// files and for every kind of broken one above.
TEST(Read_Texture_Size, Agrees_With_The_Decoder) {
    Temp_Dir dir;
    const std::uint8_t pixel[4] = {10, 20, 30, 255};
    const std::uint8_t grey[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::string real_file = Write_Png(dir, "real.png", 4, 4, 1, 2, 3, 4);
    std::string real;
    {
        std::ifstream in(real_file, std::ios::binary);
        real.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string flipped = real;
    flipped[45] = static_cast<char>(flipped[45] ^ 0x01);
    std::string sixteen_bit_palette = Png_Header(4, 4);  // colour type 3 with 16 bits: refused
    sixteen_bit_palette.replace(
        8, 25, Chunk("IHDR", real.substr(16, 8) + std::string("\x10\x03\0\0\0", 5)));
    const std::string bmp = dir.File("bmp.png");
    ASSERT_NE(stbi_write_bmp(bmp.c_str(), 1, 1, 4, pixel), 0);
    const std::string grey_file = dir.File("grey.png");
    ASSERT_NE(stbi_write_png(grey_file.c_str(), 3, 5, 1, grey, 3), 0);

    const std::string files[] = {
        Write_Png(dir, "wide.png", 100, 50, 200, 100, 50, 128),
        Write_Png(dir, "one.png", 1, 1, 0, 0, 0, 0),
        Write_Png(dir, "tall.png", 3, 1025, 9, 9, 9, 9),
        grey_file,
        real_file,
        dir.File("missing.png"),
        dir.Write("empty.png", ""),
        dir.Write("not.png", "\x89PNG not really"),
        bmp,
        dir.Write("huge.png", Png_Header(8193, 1)),
        dir.Write("none.png", Png_Header(0, 4)),
        dir.Write("header_only.png", Png_Header(8192, 8192)),
        dir.Write("no_end.png", real.substr(0, real.size() - 12)),
        dir.Write("no_data.png", Png_Header(4, 4) + Chunk("IEND", "")),
        dir.Write("claims.png", Png_Header(4, 4) + std::string("\x80\0\0\0IDAT", 8)),
        dir.Write("empty_data.png", Png_Header(4, 4) + Chunk("IDAT", "") + Chunk("IEND", "")),
        dir.Write("flipped.png", flipped),
        dir.Write("cut.png", real.substr(0, 50)),
        dir.Write("palette16.png", sixteen_bit_palette + real.substr(33)),
        dir.Write("first_not_ihdr.png",
                  std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IDAT", "x") + real.substr(8)),
    };
    int good = 0;
    for (const std::string& file : files) {
        Rgba_Image image;
        std::string decoded_why, sized_why;
        const bool decoded = Load_Texture_Image(file.c_str(), &image, &decoded_why);
        int width = -1, height = -1;
        EXPECT_EQ(Read_Texture_Size(file.c_str(), &width, &height, &sized_why), decoded) << file;
        EXPECT_EQ(sized_why, decoded_why) << file;
        EXPECT_EQ(width, image.width) << file;
        EXPECT_EQ(height, image.height) << file;
        good += decoded;
    }
    EXPECT_EQ(good, 5);
    int width = -1, height = -1;
    EXPECT_FALSE(Read_Texture_Size(nullptr, &width, &height));
    EXPECT_EQ(width, 0);

    // What is not checked without decoding: image data that does not inflate is taken at the
    // header's size.
    std::string garbled = Png_Header(5, 3) + Chunk("IDAT", "not deflate") + Chunk("IEND", "");
    const std::string garbled_file = dir.Write("garbled.png", garbled);
    Rgba_Image image;
    EXPECT_FALSE(Load_Texture_Image(garbled_file.c_str(), &image));
    EXPECT_TRUE(Read_Texture_Size(garbled_file.c_str(), &width, &height));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
}

}  // namespace
