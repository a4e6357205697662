// Decoding image files to RGBA8 with power-of-two sides.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image_file.h"
#include "support/temp_dir.h"

namespace {

using Orvane::Platform::Load_Texture_Image;
using Orvane::Platform::Next_Power_Of_Two;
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

TEST(Load_Texture_Image, Failures_Give_An_Empty_Image) {
    Temp_Dir dir;
    Rgba_Image image;
    image.width = 7;
    image.pixels.resize(4);
    EXPECT_FALSE(Load_Texture_Image(dir.File("missing.png").c_str(), &image));
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.pixels.empty());

    EXPECT_FALSE(Load_Texture_Image(dir.Write("broken.png", "\x89PNG not really").c_str(), &image));
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_FALSE(Load_Texture_Image(nullptr, &image));
}

// A PNG signature and IHDR chunk announcing the size, with no image data after it.
std::string Png_Header(std::uint32_t width, std::uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
    }
    png += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA, no interlace
    png += std::string(4, '\0');              // CRC (not checked by the header read)
    return png;
}

TEST(Load_Texture_Image, Oversized_Images_Are_Refused_Before_Decoding_With_One_Line) {
    Temp_Dir dir;
    Rgba_Image image;
    // A real, small file of 8388609 x 1 pixels: decoding it and stretching it to a power of
    // two is what must not happen.
    const std::vector<std::uint8_t> row(8388609, 0x80);
    const std::string thin = dir.File("thin.png");
    ASSERT_NE(stbi_write_png(thin.c_str(), 8388609, 1, 1, row.data(), 8388609), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load_Texture_Image(thin.c_str(), &image));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, thin +
                        ": image of 8388609 x 1 pixels is larger than a texture may be (8192 "
                        "per side, 67108864 pixels); skipped\n");
    EXPECT_TRUE(image.pixels.empty());

    // Headers alone: the size check decides before any pixel is read. Sizes within the limits
    // get past it and then fail quietly on the missing data.
    const struct {
        std::uint32_t width, height;
        bool refused;
    } cases[] = {{8193, 1, true},        {1, 8193, true}, {8192, 8193, true},  {16000, 16000, true},
                 {0x80000000u, 1, true}, {0, 4, false},   {8192, 8192, false}, {1, 8192, false}};
    for (const auto& c : cases) {
        const std::string file = dir.Write("header.png", Png_Header(c.width, c.height));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Load_Texture_Image(file.c_str(), &image));
        const std::string line = testing::internal::GetCapturedStderr();
        EXPECT_EQ(line.find("is larger than a texture may be") != std::string::npos, c.refused)
            << c.width << " x " << c.height << ": " << line;
    }
}

// Chunk layouts found by the image fuzz target: image-data chunks claiming 2 GiB (refused from
// the chunk lengths before the decoder sizes a buffer for them), and an empty one before any
// data (the decoder would copy nothing into a buffer it has not made).
TEST(Load_Texture_Image, Chunks_The_Decoder_Would_Mishandle_Are_Refused) {
    Temp_Dir dir;
    Rgba_Image image;
    const std::string tails[] = {std::string("\x80\0\0\0IDAT\x78\x9c\0\0\0\0", 14),
                                 std::string("\x80\0\0\0IDAT", 8),
                                 std::string("\0\0\0\0IDAT\0\0\0\0\0\0\0\0IEND\0\0\0\0", 24)};
    for (const std::string& tail : tails) {
        const std::string png = Png_Header(4, 4) + tail;
        EXPECT_FALSE(Load_Texture_Image(dir.Write("claims.png", png).c_str(), &image));
        EXPECT_TRUE(image.pixels.empty());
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

}  // namespace
