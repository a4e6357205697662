// The renderer and texture manager drawing through the OpenGL device into a real window: what
// reaches the screen for the colour stack, sprite quads, vertex lists and draw order.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/renderer.h"
#include "media/texture_manager.h"
#include "pixel_check.h"
#include "platform/sdl/gl_graphics_device.h"
#include "platform/sdl/sdl_window.h"
#include "platform/services.h"

namespace {

using namespace Orvane;
using Pixel_Check::Argb;
using Pixel_Check::Rgb_Near;

constexpr int Size = 128;
constexpr std::uint32_t Black = 0xFF000000u;
constexpr std::uint32_t White = 0xFFFFFFFFu;

// Back-buffer pixels to world units under an identity world matrix (the unit square fills
// the back buffer).
float U(float pixels) { return pixels / static_cast<float>(Size); }

class Renderer_Pixels : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quarn_pixels_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(window_.Create("renderer pixels", 100, 100, Size, Size)) << "no X display";
        Platform::Services services;
        services.window = &window_;
        services.graphics = &device_;
        Platform::Install_Services(services);
        renderer_.Start_Up(&window_, Size, Size, false);  // ends the process if it fails
        renderer_.Begin_Frame();
        renderer_.Clear_Frame();
        renderer_.Clear_Depth();
        renderer_.Set_World_Matrix(Matrix4{});
    }

    void TearDown() override {
        renderer_.End_Frame();
        renderer_.Present_Frame();
        renderer_.Shut_Down();
        Textures().Release_All();
        Reset_Renderer_State();
        Platform::Reset_Services();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Writes an RGBA image file of ARGB texels and loads it through the texture manager.
    std::int32_t Texture(const std::string& name, const std::vector<std::uint32_t>& argb, int w,
                         int h) {
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t c : argb) {
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                         static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 24)});
        }
        const std::string file = dir_ + "/" + name;
        EXPECT_NE(stbi_write_png(file.c_str(), w, h, 4, rgba.data(), w * 4), 0);
        const std::int32_t id = Textures().Load_Texture(file.c_str());
        EXPECT_NE(Textures().Get_Texture(id), nullptr);
        return id;
    }

    std::uint32_t Pixel(int x, int y) const {
        const std::vector<std::uint32_t> one = device_.Read_Pixels(x, y, 1, 1);
        return one.empty() ? 0u : one[0];
    }

    std::string dir_;
    Platform::Sdl_Window window_;
    Platform::Gl_Graphics_Device device_;
    Renderer renderer_;
};

// Pushed colours multiply down the stack and tint and fade every world quad drawn under them:
// (1, 0.5, 1, 1) then (0.5, 1, 1, 0.5) draws with 0x7F7F7FFF.
TEST_F(Renderer_Pixels, Colour_Stack_Tints_And_Fades_A_Textured_Quad) {
    const std::int32_t texture = Texture("white.png", {White, White, White, White}, 2, 2);
    renderer_.Draw_Quad(0, 0, 1, U(32), 0.5f, texture, true);  // before any push: opaque white

    renderer_.Push_Colour(1.0f, 0.5f, 1.0f, 1.0f);
    renderer_.Draw_Quad(0, U(32), 1, U(32), 0.5f, texture, true);
    renderer_.Push_Colour(0.5f, 1.0f, 1.0f, 0.5f);
    renderer_.Draw_Quad(0, U(64), 1, U(32), 0.5f, texture, true);
    renderer_.Pop_Colour();  // the draw colour stays until the next push
    renderer_.Draw_Quad(0, U(96), 1, U(32), 0.5f, texture, true);
    renderer_.Pop_Colour();

    EXPECT_TRUE(Rgb_Near(Pixel(64, 16), White));
    EXPECT_TRUE(Rgb_Near(Pixel(64, 48), Argb(255, 255, 127, 255)));
    // 0x7F7F7FFF over black: (127, 127, 255) at alpha 127/255.
    const std::uint32_t faded = Argb(255, 63, 63, 127);
    EXPECT_TRUE(Rgb_Near(Pixel(64, 80), faded));
    EXPECT_TRUE(Rgb_Near(Pixel(64, 112), faded));
}

// Sprites: the texture size is rounded up to powers of two, the mirrored quad flips the image
// left to right, and a quad with one negative size winds the other way and is culled.
TEST_F(Renderer_Pixels, Sprite_Quads_Mirror_And_Cull_On_Screen) {
    const std::uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u;
    const std::int32_t texture = Texture("red_green.png", {R, G}, 2, 1);
    std::int32_t w = 0, h = 0;
    Textures().Get_Texture_Size(texture, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    std::vector<std::uint32_t> odd(3 * 5, White);
    Textures().Get_Texture_Size(Texture("odd.png", odd, 3, 5), &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 8);

    renderer_.Draw_Quad(0, 0, U(64), U(32), 0.5f, texture, true);
    renderer_.Draw_Quad_Mirrored(U(64), 0, U(64), U(32), 0.5f, texture, true);
    EXPECT_TRUE(Rgb_Near(Pixel(8, 16), R, 0));
    EXPECT_TRUE(Rgb_Near(Pixel(56, 16), G, 0));
    EXPECT_TRUE(Rgb_Near(Pixel(72, 16), G, 0));
    EXPECT_TRUE(Rgb_Near(Pixel(120, 16), R, 0));

    // Negative width or height: culled. Both negative: visible again, covering the same area
    // as the positive quad at the opposite corner.
    renderer_.Draw_Quad(U(64), U(48), -U(64), U(32), 0.5f, texture, true);
    renderer_.Draw_Quad(0, U(112), U(64), -U(32), 0.5f, texture, true);
    EXPECT_TRUE(Rgb_Near(Pixel(32, 64), Black, 0));
    EXPECT_TRUE(Rgb_Near(Pixel(32, 96), Black, 0));
    renderer_.Draw_Quad(U(128), U(128), -U(64), -U(16), 0.5f, texture, true);
    EXPECT_TRUE(Rgb_Near(Pixel(72, 120), G, 0));  // flipped both ways: green on the left
    EXPECT_TRUE(Rgb_Near(Pixel(120, 120), R, 0));
}

// A line list draws count / 2 lines in the vertices' own colours; the colour stack does not
// reach them.
TEST_F(Renderer_Pixels, Vertex_List_Draws_Its_Lines_In_Their_Own_Colours) {
    const std::uint32_t G = 0xFF00FF00u;
    std::vector<Scene_Vertex> lines;
    for (int i = 0; i < 150; ++i) {
        // Short horizontal lines on rows 4, 8, ... wrapping into columns.
        const float row = static_cast<float>(4 + (i % 30) * 4) + 0.5f;
        const float left = static_cast<float>((i / 30) * 24 + 2) + 0.5f;
        lines.push_back(Scene_Vertex{U(left), U(row), 0.5f, G, 0, 0});
        lines.push_back(Scene_Vertex{U(left + 16), U(row), 0.5f, G, 0, 0});
    }
    Vertex_List list;
    list.Reserve(65536);
    list.Set_Vertices(Primitive_Line_List, lines.data(), 300);
    ASSERT_EQ(list.capacity, 65536);

    renderer_.Push_Colour(1.0f, 0.0f, 0.0f, 1.0f);
    renderer_.Draw_Vertex_List(list);
    renderer_.Pop_Colour();

    EXPECT_TRUE(Rgb_Near(Pixel(10, 4), G, 0));     // first line
    EXPECT_TRUE(Rgb_Near(Pixel(106, 120), G, 0));  // line 150
    EXPECT_TRUE(Rgb_Near(Pixel(10, 5), Black, 0));
    EXPECT_TRUE(Rgb_Near(Pixel(106, 121), Black, 0));

    // One vertex more than a whole line draws no extra line.
    list.Set_Vertices(Primitive_Line_List, lines.data(), 3);
    renderer_.Clear_Frame();
    renderer_.Draw_Vertex_List(list);
    EXPECT_TRUE(Rgb_Near(Pixel(10, 4), G, 0));
    EXPECT_TRUE(Rgb_Near(Pixel(10, 8), Black, 0));
}

// There is no depth test: what is drawn later covers what was drawn before, whatever its z.
TEST_F(Renderer_Pixels, Later_Draws_Cover_Earlier_Ones_Whatever_Their_Depth) {
    const std::int32_t texture = Texture("white.png", {White}, 1, 1);
    renderer_.Push_Colour(1.0f, 0.0f, 0.0f, 1.0f);
    renderer_.Draw_Quad(0, 0, U(96), U(96), 0.0f, texture, true);
    renderer_.Pop_Colour();
    renderer_.Push_Colour(0.0f, 0.0f, 1.0f, 1.0f);
    renderer_.Draw_Quad(U(32), U(32), U(96), U(96), 150.0f, texture, true);  // farther away
    renderer_.Pop_Colour();

    EXPECT_TRUE(Rgb_Near(Pixel(16, 16), 0xFFFF0000u, 0));
    EXPECT_TRUE(Rgb_Near(Pixel(64, 64), 0xFF0000FFu, 0));
    EXPECT_TRUE(Rgb_Near(Pixel(120, 120), 0xFF0000FFu, 0));
}

}  // namespace
