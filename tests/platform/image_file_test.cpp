// Decoding image files to RGBA8 with power-of-two sides.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstdint>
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

}  // namespace
