// The OpenGL device drawing into a real window: every test builds its own buffers, draws
// through the device with the renderer's fixed view and projection, and reads the back buffer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "pixel_check.h"
#include "platform/sdl/gl_graphics_device.h"
#include "platform/sdl/sdl_window.h"
#include "platform/types.h"
#include "window_contents.h"

namespace {

using namespace Orvane;
using namespace Orvane::Platform;
using Pixel_Check::Argb;
using Pixel_Check::Rgb_Near;

constexpr int Size = 64;  // back buffer of Size x Size pixels
constexpr std::uint32_t Black = 0xFF000000u;

// The renderer's fixed view (right-handed look-at from (0.5, 0.5, -1) to (0.5, 0.5, 0), up
// (0, -1, 0)) and projection (right-handed orthographic, 1 x 1, near 0.00001, far 200), written
// out: together they map 0..1 on x and y onto the back buffer with y growing downward.
Matrix4 Renderer_View() {
    Matrix4 v;
    v.m[1][1] = -1.0f;
    v.m[2][2] = -1.0f;
    v.m[3][0] = -0.5f;
    v.m[3][1] = 0.5f;
    v.m[3][2] = -1.0f;
    return v;
}

Matrix4 Renderer_Projection() {
    const float zn = 0.00001f, zf = 200.0f;
    Matrix4 p;
    p.m[0][0] = 2.0f;
    p.m[1][1] = 2.0f;
    p.m[2][2] = 1.0f / (zn - zf);
    p.m[3][2] = zn / (zn - zf);
    return p;
}

// Back-buffer pixels to the unit square the view and projection expect.
float U(float pixels) { return pixels / static_cast<float>(Size); }

Scene_Vertex V(float px, float py, std::uint32_t colour, float u = 0.0f, float v = 0.0f) {
    return Scene_Vertex{U(px), U(py), 0.5f, colour, u, v};
}

// Four strip vertices at (x, y), (x + w, y), (x, y + h), (x + w, y + h), in pixels.
std::vector<Scene_Vertex> Quad(float x, float y, float w, float h, std::uint32_t colour,
                               float u_right = 1.0f, float v_bottom = 1.0f) {
    return {V(x, y, colour, 0, 0), V(x + w, y, colour, u_right, 0),
            V(x, y + h, colour, 0, v_bottom), V(x + w, y + h, colour, u_right, v_bottom)};
}

class Gl_Device : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Create("pixel tests", 100, 100, Size, Size)) << "no X display";
        ASSERT_TRUE(device_.Create(&window_)) << "no OpenGL 3.3 core context";
        device_.Begin_Scene();
        device_.Clear(true, true, Black, 1.0f);
        device_.Set_Transform(Transform_Slot::World, Matrix4{});
        device_.Set_Transform(Transform_Slot::View, Renderer_View());
        device_.Set_Transform(Transform_Slot::Projection, Renderer_Projection());
    }

    void TearDown() override {
        for (Device_Texture* t : textures_) device_.Release_Texture(t);
        device_.End_Scene();
        device_.Present();
        device_.Destroy();
    }

    Device_Texture* Texture(std::initializer_list<std::uint32_t> argb_texels, int w, int h) {
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t c : argb_texels) {
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                         static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 24)});
        }
        Device_Texture* t = device_.Create_Texture(rgba.data(), w, h);
        EXPECT_NE(t, nullptr);
        textures_.push_back(t);
        return t;
    }

    // Draws the vertices with a buffer of their own, then releases it.
    void Draw(const std::vector<Scene_Vertex>& vertices, Primitive_Kind kind, int primitives) {
        Device_Buffer* buffer =
            device_.Create_Buffer(static_cast<int>(vertices.size()), Vertex_Format::Scene);
        ASSERT_NE(buffer, nullptr);
        ASSERT_TRUE(
            device_.Write_Buffer(buffer, vertices.data(), static_cast<int>(vertices.size())));
        device_.Draw(buffer, kind, 0, primitives);
        device_.Release_Buffer(buffer);
    }

    std::uint32_t Pixel(int x, int y) {
        std::vector<std::uint32_t> one = device_.Read_Pixels(x, y, 1, 1);
        return one.empty() ? 0u : one[0];
    }

    Sdl_Window window_;
    Gl_Graphics_Device device_;
    std::vector<Device_Texture*> textures_;
};

TEST_F(Gl_Device, Clears_To_The_Given_Colour_At_The_Window_Size) {
    EXPECT_EQ(device_.Back_Buffer_Width(), Size);
    EXPECT_EQ(device_.Back_Buffer_Height(), Size);
    EXPECT_TRUE(Rgb_Near(Pixel(0, 0), Black, 0));

    device_.Clear(true, true, 0xFF336699u, 1.0f);
    std::vector<std::uint32_t> all = device_.Read_Pixels(0, 0, Size, Size);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(Size * Size));
    for (std::uint32_t p : all) ASSERT_TRUE(Rgb_Near(p, 0xFF336699u, 0));

    // A depth-only clear leaves the colour.
    device_.Clear(false, true, Black, 1.0f);
    EXPECT_TRUE(Rgb_Near(Pixel(10, 50), 0xFF336699u, 0));

    // Rectangles outside the back buffer read nothing.
    EXPECT_TRUE(device_.Read_Pixels(60, 60, 8, 8).empty());
}

// Texel times vertex colour in colour and alpha, then source-alpha blending over what is there.
TEST_F(Gl_Device, Modulates_Texture_By_Vertex_Colour_And_Blends_By_Alpha) {
    struct Case {
        const char* name;
        bool textured;
        std::uint32_t texel;  // ARGB
        std::uint32_t vertex;
        std::uint32_t background;
    };
    const Case cases[] = {
        {"white texel, tinted", true, 0xFFFFFFFFu, 0xFF804020u, Black},
        {"coloured texel, white vertex", true, 0xFFC86432u, 0xFFFFFFFFu, Black},
        {"coloured texel, grey vertex", true, 0xFFC86432u, 0xFF808080u, Black},
        {"half-transparent vertex over blue", true, 0xFFFFFFFFu, 0x80FF0000u, 0xFF0000FFu},
        {"transparent texel", true, 0x00FFFFFFu, 0xFFFFFFFFu, 0xFF00FF00u},
        {"texel alpha times vertex alpha", true, 0x80FFFFFFu, 0x80FFFFFFu, Black},
        {"no texture: the vertex colour", false, 0, 0xFFC08040u, Black},
        {"no texture, quarter alpha", false, 0, 0x40FFFFFFu, 0xFF202020u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_.Clear(true, true, c.background, 1.0f);
        device_.Set_Texture(c.textured ? Texture({c.texel, c.texel, c.texel, c.texel}, 2, 2)
                                       : nullptr);
        Draw(Quad(0, 0, Size, Size, c.vertex), Primitive_Triangle_Strip, 2);
        device_.Set_Texture(nullptr);

        const double alpha = (c.textured ? Pixel_Check::Channel(c.texel, 24) / 255.0 : 1.0) *
                             (Pixel_Check::Channel(c.vertex, 24) / 255.0);
        int expected[3];
        for (int i = 0; i < 3; ++i) {
            const int shift = 16 - 8 * i;
            const double texel = c.textured ? Pixel_Check::Channel(c.texel, shift) / 255.0 : 1.0;
            const double source = texel * (Pixel_Check::Channel(c.vertex, shift) / 255.0);
            const double under = Pixel_Check::Channel(c.background, shift) / 255.0;
            expected[i] = static_cast<int>((source * alpha + under * (1.0 - alpha)) * 255.0 + 0.5);
        }
        EXPECT_TRUE(Rgb_Near(Pixel(32, 32), Argb(255, expected[0], expected[1], expected[2])));
    }
}

// Culling follows the winding on screen, y downward: the strip (x, y), (x + w, y), (x, y + h),
// (x + w, y + h) is clockwise for positive sizes; one negative size mirrors it, two restore it.
TEST_F(Gl_Device, Culls_Triangles_That_Wind_Counter_Clockwise_On_Screen) {
    struct Case {
        float w, h;
        bool mirrored_world;  // world x -> 1 - x
        bool visible;
    };
    const Case cases[] = {
        {16, 16, false, true},   {-16, 16, false, false}, {16, -16, false, false},
        {-16, -16, false, true}, {16, 16, true, false},   {-16, 16, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "w " << c.w << ", h " << c.h << ", mirrored " << c.mirrored_world);
        device_.Clear(true, true, Black, 1.0f);
        Matrix4 world;
        if (c.mirrored_world) {
            world.m[0][0] = -1.0f;
            world.m[3][0] = 1.0f;
        }
        device_.Set_Transform(Transform_Slot::World, world);
        Draw(Quad(32, 32, c.w, c.h, 0xFFFFFFFFu), Primitive_Triangle_Strip, 2);

        float cx = 32 + c.w / 2, cy = 32 + c.h / 2;
        if (c.mirrored_world) cx = Size - cx;
        const std::uint32_t centre = Pixel(static_cast<int>(cx), static_cast<int>(cy));
        EXPECT_TRUE(Rgb_Near(centre, c.visible ? 0xFFFFFFFFu : Black, 0));
    }
}

// Each kind joins its vertices as its name says, and only `count` primitives are drawn.
TEST_F(Gl_Device, Draws_Each_Primitive_Kind_With_The_Count_Given) {
    const std::uint32_t W = 0xFFFFFFFFu;
    struct Point {
        int x, y;
    };
    struct Case {
        const char* name;
        Primitive_Kind kind;
        std::vector<Scene_Vertex> vertices;
        int count;
        std::vector<Point> lit, dark;
    };
    const Case cases[] = {
        {"point list",
         Primitive_Point_List,
         {V(10.5f, 40.5f, W), V(20.5f, 40.5f, W), V(30.5f, 40.5f, W)},
         2,
         {{10, 40}, {20, 40}},
         {{30, 40}, {11, 40}}},
        {"line list",
         Primitive_Line_List,
         {V(4.5f, 10.5f, W), V(60.5f, 10.5f, W), V(4.5f, 20.5f, W), V(60.5f, 20.5f, W)},
         1,
         {{5, 10}, {32, 10}, {59, 10}},
         {{32, 11}, {32, 9}, {32, 20}}},
        {"line strip",
         Primitive_Line_Strip,
         {V(4.5f, 30.5f, W), V(60.5f, 30.5f, W), V(60.5f, 60.5f, W)},
         2,
         {{32, 30}, {60, 45}},
         {{32, 45}}},
        {"triangle list",
         Primitive_Triangle_List,
         {V(0, 0, W), V(32, 0, W), V(0, 32, W), V(32, 32, W), V(64, 32, W), V(32, 64, W)},
         1,
         {{4, 4}},
         {{40, 40}, {28, 28}}},
        {"triangle fan",
         Primitive_Triangle_Fan,
         {V(0, 0, W), V(64, 0, W), V(64, 32, W), V(64, 64, W)},
         2,
         {{60, 4}, {60, 40}},
         {{4, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_.Clear(true, true, Black, 1.0f);
        Draw(c.vertices, c.kind, c.count);
        for (Point p : c.lit) {
            EXPECT_TRUE(Rgb_Near(Pixel(p.x, p.y), W, 0)) << "at " << p.x << ", " << p.y;
        }
        for (Point p : c.dark) {
            EXPECT_TRUE(Rgb_Near(Pixel(p.x, p.y), Black, 0)) << "at " << p.x << ", " << p.y;
        }
    }
}

// Coordinates beyond 1 repeat the texture; each pixel takes the one texel it falls in.
TEST_F(Gl_Device, Repeats_Textures_And_Samples_The_Nearest_Texel) {
    const std::uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu;
    device_.Set_Texture(Texture({R, G, B, W}, 2, 2));
    // u and v run 0..2: four bands of 16 pixels each way, R G R G over B W B W.
    Draw(Quad(0, 0, Size, Size, 0xFFFFFFFFu, 2.0f, 2.0f), Primitive_Triangle_Strip, 2);
    const std::uint32_t top[4] = {R, G, R, G}, bottom[4] = {B, W, B, W};
    for (int band_y = 0; band_y < 4; ++band_y) {
        for (int band_x = 0; band_x < 4; ++band_x) {
            const std::uint32_t expected = (band_y % 2 == 0 ? top : bottom)[band_x];
            // Both pixels next to a band's edges, where filtering would mix neighbours.
            for (int dx : {0, 15}) {
                for (int dy : {0, 15}) {
                    const int x = band_x * 16 + dx, y = band_y * 16 + dy;
                    EXPECT_TRUE(Rgb_Near(Pixel(x, y), expected, 0)) << "at " << x << ", " << y;
                }
            }
        }
    }
}

// p * W * V * P with row vectors: the world matrix's translation sits in its last row, and a
// world of "scale, then translate" scales first.
TEST_F(Gl_Device, Transforms_Scene_Vertices_As_Row_Vectors) {
    Matrix4 world;
    world.m[0][0] = 0.5f;
    world.m[1][1] = 0.5f;
    world.m[3][0] = 0.25f;
    world.m[3][1] = 0.125f;
    device_.Set_Transform(Transform_Slot::World, world);
    Draw(Quad(0, 0, Size, Size, 0xFFFFFFFFu), Primitive_Triangle_Strip, 2);
    // The whole square lands on x 16..48, y 8..40.
    for (auto [x, y] : {std::pair{16, 8}, {47, 8}, {16, 39}, {47, 39}}) {
        EXPECT_TRUE(Rgb_Near(Pixel(x, y), 0xFFFFFFFFu, 0)) << "at " << x << ", " << y;
    }
    for (auto [x, y] : {std::pair{15, 20}, {48, 20}, {30, 7}, {30, 40}}) {
        EXPECT_TRUE(Rgb_Near(Pixel(x, y), Black, 0)) << "at " << x << ", " << y;
    }
}

// Screen vertices are pixels (x right, y down) and skip every transform; they have no colour,
// so the texture shows untinted.
TEST_F(Gl_Device, Draws_Screen_Vertices_In_Pixels_Without_Transform_Or_Tint) {
    Matrix4 world;
    world.m[3][0] = 0.5f;  // must not move screen vertices
    device_.Set_Transform(Transform_Slot::World, world);
    device_.Set_Texture(Texture({0xFF0AC81Eu}, 1, 1));
    const Screen_Vertex quad[4] = {{8, 8, 0.5f, 1, 0, 0},
                                   {24, 8, 0.5f, 1, 1, 0},
                                   {8, 24, 0.5f, 1, 0, 1},
                                   {24, 24, 0.5f, 1, 1, 1}};
    Device_Buffer* buffer = device_.Create_Buffer(4, Vertex_Format::Screen);
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(device_.Write_Buffer(buffer, quad, 4));
    device_.Draw(buffer, Primitive_Triangle_Strip, 0, 2);
    device_.Release_Buffer(buffer);

    for (auto [x, y] : {std::pair{8, 8}, {23, 8}, {8, 23}, {23, 23}}) {
        EXPECT_TRUE(Rgb_Near(Pixel(x, y), 0xFF0AC81Eu, 0)) << "at " << x << ", " << y;
    }
    for (auto [x, y] : {std::pair{7, 8}, {24, 8}, {8, 7}, {8, 24}}) {
        EXPECT_TRUE(Rgb_Near(Pixel(x, y), Black, 0)) << "at " << x << ", " << y;
    }
}

// Present puts the frame in the window. Once the window is resized the back buffer keeps its
// size and the frame is stretched over the whole client area.
TEST_F(Gl_Device, Present_Shows_The_Frame_Stretched_Over_A_Resized_Window) {
    const std::uint32_t R = 0xFFFF0000u, B = 0xFF0000FFu;
    auto draw_halves = [&] {
        device_.Clear(true, true, Black, 1.0f);
        Draw(Quad(0, 0, Size / 2, Size, R), Primitive_Triangle_Strip, 2);
        Draw(Quad(Size / 2, 0, Size / 2, Size, B), Primitive_Triangle_Strip, 2);
    };
    auto expect_halves = [](const std::vector<std::uint32_t>& shown, int w, int h) {
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(w * h));
        for (auto [x, y] : {std::pair{1, 1}, {w / 2 - 2, h / 2}, {2, h - 2}}) {
            EXPECT_TRUE(Rgb_Near(shown[y * w + x], R, 0)) << "at " << x << ", " << y;
        }
        for (auto [x, y] : {std::pair{w / 2 + 1, 1}, {w - 2, h / 2}, {w - 2, h - 2}}) {
            EXPECT_TRUE(Rgb_Near(shown[y * w + x], B, 0)) << "at " << x << ", " << y;
        }
    };
    draw_halves();
    device_.End_Scene();
    device_.Present();
    {
        SCOPED_TRACE("window at its size");
        expect_halves(Window_Contents(window_, Size, Size), Size, Size);
    }

    SDL_SetWindowSize(static_cast<SDL_Window*>(window_.Native_Handle()), 2 * Size, Size + Size / 2);
    device_.Begin_Scene();
    draw_halves();
    EXPECT_EQ(device_.Back_Buffer_Width(), Size);
    EXPECT_TRUE(Rgb_Near(Pixel(Size / 2 - 1, 5), R, 0));  // the back buffer is as before
    EXPECT_TRUE(Rgb_Near(Pixel(Size / 2, 5), B, 0));
    device_.End_Scene();
    device_.Present();
    {
        SCOPED_TRACE("window resized");
        expect_halves(Window_Contents(window_, 2 * Size, Size + Size / 2), 2 * Size,
                      Size + Size / 2);
    }

    SDL_SetWindowSize(static_cast<SDL_Window*>(window_.Native_Handle()), Size, Size);
    device_.Begin_Scene();
    draw_halves();
    device_.End_Scene();
    device_.Present();
    {
        SCOPED_TRACE("window back at its size");
        expect_halves(Window_Contents(window_, Size, Size), Size, Size);
    }
    device_.Begin_Scene();
}

// Bad arguments are refused without drawing or writing anything.
TEST_F(Gl_Device, Refuses_Bad_Buffers_Textures_And_Ranges) {
    EXPECT_EQ(device_.Create_Buffer(0, Vertex_Format::Scene), nullptr);
    EXPECT_EQ(device_.Create_Buffer(-4, Vertex_Format::Scene), nullptr);
    EXPECT_EQ(device_.Create_Texture(nullptr, 2, 2), nullptr);
    const std::uint8_t texel[4] = {1, 2, 3, 4};
    EXPECT_EQ(device_.Create_Texture(texel, 0, 1), nullptr);

    int w = -1, h = -1;
    device_.Texture_Size(nullptr, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    device_.Texture_Size(Texture({0, 0, 0, 0, 0, 0, 0, 0}, 4, 2), &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);

    const std::vector<Scene_Vertex> quad = Quad(0, 0, Size, Size, 0xFFFFFFFFu);
    Device_Buffer* buffer = device_.Create_Buffer(4, Vertex_Format::Scene);
    ASSERT_NE(buffer, nullptr);
    EXPECT_FALSE(device_.Write_Buffer(nullptr, quad.data(), 4));
    EXPECT_FALSE(device_.Write_Buffer(buffer, quad.data(), 5));
    EXPECT_FALSE(device_.Write_Buffer(buffer, quad.data(), -1));
    EXPECT_TRUE(device_.Write_Buffer(buffer, quad.data(), 4));

    device_.Draw(nullptr, Primitive_Triangle_Strip, 0, 2);
    device_.Draw(buffer, Primitive_Triangle_Strip, 0, 3);  // needs 5 vertices
    device_.Draw(buffer, Primitive_Triangle_Strip, 1, 2);  // runs past the end
    device_.Draw(buffer, Primitive_Triangle_Strip, 0, 0);
    device_.Draw(buffer, static_cast<Primitive_Kind>(6), 0, 1);
    EXPECT_TRUE(Rgb_Near(Pixel(32, 32), Black, 0));

    device_.Draw(buffer, Primitive_Triangle_Strip, 0, 2);
    EXPECT_TRUE(Rgb_Near(Pixel(32, 32), 0xFFFFFFFFu, 0));
    device_.Release_Buffer(buffer);
}

// A window that has no native window behind it.
class No_Window : public Window_Device {
public:
    bool Create(const char*, int, int, int, int) override { return true; }
    void Set_Icon(const std::uint8_t*, int, int) override {}
    void Pump_One_Message() override {}
    bool Quit_Requested() const override { return false; }
    void Client_Size(int* w, int* h) const override { *w = *h = 0; }
    void* Native_Handle() const override { return nullptr; }
};

TEST(Gl_Device_Lifecycle, Cannot_Be_Created_Without_An_OpenGL_Window) {
    Gl_Graphics_Device device;
    EXPECT_FALSE(device.Create(nullptr));
    No_Window none;
    EXPECT_FALSE(device.Create(&none));
    EXPECT_EQ(device.Back_Buffer_Width(), 0);
    EXPECT_EQ(device.Create_Buffer(4, Vertex_Format::Scene), nullptr);
    device.Destroy();  // nothing to release
}

// Mesa reads its version override once per process, so the old GL runs in a fresh one.
TEST(Gl_Device_Lifecycle, Cannot_Be_Created_Below_OpenGL_3_3) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("MESA_GL_VERSION_OVERRIDE", "3.2", 1);
            Sdl_Window window;
            if (!window.Create("old GL", 100, 100, 32, 32)) std::_Exit(2);
            Gl_Graphics_Device device;
            const bool created = device.Create(&window);
            std::_Exit(created ? 1 : device.Back_Buffer_Width() == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Gl_Device_Lifecycle, Destroy_Releases_Everything_And_Later_Releases_Are_Ignored) {
    Sdl_Window window;
    ASSERT_TRUE(window.Create("lifecycle", 100, 100, 40, 30));
    Gl_Graphics_Device device;
    ASSERT_TRUE(device.Create(&window));
    EXPECT_TRUE(device.Create(&window));  // already created: nothing changes
    EXPECT_EQ(device.Back_Buffer_Width(), 40);
    EXPECT_EQ(device.Back_Buffer_Height(), 30);
    const std::uint8_t texel[4] = {255, 255, 255, 255};
    Device_Texture* texture = device.Create_Texture(texel, 1, 1);
    Device_Buffer* buffer = device.Create_Buffer(4, Vertex_Format::Scene);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(buffer, nullptr);

    device.Destroy();
    EXPECT_EQ(device.Back_Buffer_Width(), 0);
    device.Release_Texture(texture);  // already freed with the device: ignored
    device.Release_Buffer(buffer);
    EXPECT_TRUE(device.Read_Pixels(0, 0, 1, 1).empty());

    ASSERT_TRUE(device.Create(&window));  // and it can be made again
    EXPECT_EQ(device.Back_Buffer_Width(), 40);
}

}  // namespace
