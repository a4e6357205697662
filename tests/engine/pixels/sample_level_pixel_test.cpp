// The sample level drawn once through the OpenGL device in a real window (run under a virtual
// X display): the camera view blended toward the level's close-up camera, every sprite at the
// place the scene engine puts it, back to front.
#include <SDL.h>
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/level/level_loader.h"
#include "engine/objects/trigger_object.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "media/animation.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/sdl/gl_graphics_device.h"
#include "platform/sdl/sdl_window.h"
#include "platform/services.h"
#include "support/temp_dir.h"

namespace {

using namespace Orvane;
using namespace Orvane::Platform;
namespace fs = std::filesystem;

// SDL video is held for the whole program: shutting it down with the window would unload the
// GL driver, whose allocations kept until exit the leak checker could then not attribute.
class Sdl_Video_Environment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
};
::testing::Environment* const sdl_video =
    ::testing::AddGlobalTestEnvironment(new Sdl_Video_Environment);

constexpr int Width = 320;
constexpr int Height = 200;

// Forwards everything to the OpenGL device and keeps the back buffer of the last frame,
// read just before it is presented.
class Capturing_Device final : public Graphics_Device {
public:
    bool Create(Window_Device* window) override { return gl.Create(window); }
    void Destroy() override { gl.Destroy(); }
    int Back_Buffer_Width() const override { return gl.Back_Buffer_Width(); }
    int Back_Buffer_Height() const override { return gl.Back_Buffer_Height(); }
    void Begin_Scene() override { gl.Begin_Scene(); }
    void Clear(bool target, bool depth, std::uint32_t argb, float z) override {
        gl.Clear(target, depth, argb, z);
    }
    void End_Scene() override { gl.End_Scene(); }
    void Present() override {
        frame = gl.Read_Pixels(0, 0, gl.Back_Buffer_Width(), gl.Back_Buffer_Height());
        gl.Present();
    }
    void Set_Transform(Transform_Slot slot, const Matrix4& m) override {
        gl.Set_Transform(slot, m);
    }
    Device_Buffer* Create_Buffer(int count, Vertex_Format format) override {
        return gl.Create_Buffer(count, format);
    }
    bool Write_Buffer(Device_Buffer* buffer, const void* vertices, int count) override {
        return gl.Write_Buffer(buffer, vertices, count);
    }
    void Release_Buffer(Device_Buffer* buffer) override { gl.Release_Buffer(buffer); }
    Device_Texture* Create_Texture(const std::uint8_t* rgba, int w, int h) override {
        return gl.Create_Texture(rgba, w, h);
    }
    void Release_Texture(Device_Texture* texture) override { gl.Release_Texture(texture); }
    void Texture_Size(const Device_Texture* texture, int* w, int* h) const override {
        gl.Texture_Size(texture, w, h);
    }
    void Set_Texture(Device_Texture* texture) override { gl.Set_Texture(texture); }
    void Draw(Device_Buffer* buffer, Primitive_Kind kind, int first, int count) override {
        gl.Draw(buffer, kind, first, count);
    }

    Gl_Graphics_Device gl;
    std::vector<std::uint32_t> frame;  // ARGB, rows top to bottom
};

void Write_Png(const std::string& path, int w, int h, std::uint8_t r, std::uint8_t g,
               std::uint8_t b) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
    stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4);
}

// The world point as the camera view maps it for this level and frame: camera (21, 10.5),
// field of view 460 x 287.5 (640 x 400 blended 30 % toward the close-up's 40 x 25), aspect
// 1.6, so one world unit is 1/460 of the width and the y axis is stretched by the aspect.
int Screen_X(float world_x) {
    return static_cast<int>((0.5f + (world_x - 21.0f) / 460.0f) * Width);
}
int Screen_Y(float world_y) {
    return static_cast<int>((0.5f + (world_y - 10.5f) * 1.6f / 460.0f) * Height);
}

bool Rgb_Near(std::uint32_t argb, int r, int g, int b) {
    const int tolerance = 3;
    return std::abs(static_cast<int>((argb >> 16) & 0xFF) - r) <= tolerance &&
           std::abs(static_cast<int>((argb >> 8) & 0xFF) - g) <= tolerance &&
           std::abs(static_cast<int>(argb & 0xFF) - b) <= tolerance;
}

TEST(Sample_Level_Pixels, Draws_The_Level_Through_The_Blended_Camera) {
    Temp_Dir scratch;
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.Path());
    fs::create_directories("gfx");
    fs::copy(std::string(QUARN_TEST_DIR) + "/fixtures/anims", "anims");
    Write_Png("gfx/backdrop.png", 64, 64, 0, 0, 255);
    Write_Png("gfx/floor.png", 64, 16, 0, 255, 0);
    Write_Png("gfx/lift.png", 16, 4, 255, 0, 0);
    Write_Png("gfx/guard.png", 8, 16, 255, 255, 0);

    Sdl_Window window;
    ASSERT_TRUE(window.Create("sample level", 0, 0, Width, Height)) << "no X display";
    Capturing_Device device;
    Services services;
    services.window = &window;
    services.graphics = &device;
    Install_Services(services);
    Renderer renderer;
    renderer.Start_Up(&window, Width, Height, false);

    {
        SceneManager manager;
        Register_Scene_Manager(&manager);
        manager.Set_View_Box(0, 0, 1, 1, static_cast<float>(Width) / Height);
        auto* set = new SceneSet;
        set->active = set->visible = true;
        manager.Insert_Scene_Set(set);
        Load_Level((std::string(QUARN_TEST_DIR) + "/fixtures/sample_level.xml").c_str(), set,
                   &manager);
        ASSERT_EQ(Active_Camera_Effects().size(), 1u);

        Camera_View& view = The_Camera_View();
        view.Start_Frame();
        view.Render_Scene(renderer, &manager);
        view.Flush(renderer);
        ASSERT_EQ(device.frame.size(), static_cast<std::size_t>(Width * Height));
        auto pixel = [&](float x, float y) {
            return device.frame[static_cast<std::size_t>(Screen_Y(y)) * Width + Screen_X(x)];
        };
        // Far from every sprite: the cleared black.
        EXPECT_TRUE(Rgb_Near(device.frame[5 * Width + 5], 0, 0, 0));
        // The backdrop (parallax 0.5: shifted by half the camera's offset from it) behind all.
        EXPECT_TRUE(Rgb_Near(pixel(10, 10), 0, 0, 255));
        // The floor over the backdrop, the lift over the floor, the guard over the backdrop.
        EXPECT_TRUE(Rgb_Near(pixel(32, 58), 0, 255, 0));
        EXPECT_TRUE(Rgb_Near(pixel(78, 47), 255, 0, 0));
        EXPECT_TRUE(Rgb_Near(pixel(58, 22), 255, 255, 0));

        view.Reset_View();
        manager.Destroy_Scene_Sets();
    }
    Reset_Active_Camera_Effects();
    Animations().Reset();
    renderer.Shut_Down();
    Textures().Release_All();
    Reset_Renderer_State();
    Reset_Services();
    fs::current_path(previous);
}

}  // namespace
