// Whole frames through the renderer on the OpenGL device, as the contest draws them: a
// 1280 x 800 window, a full-screen background and about a thousand textured quads (terrain
// tiles and sprites), then the present. Needs a display; under Xvfb with
// Mesa's software renderer:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1600x1200x24" ./gl_frame_bench
// The contest must reach 200 frames per second there (items_per_second is frames/s).
#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/sdl/gl_graphics_device.h"
#include "platform/sdl/sdl_window.h"
#include "platform/services.h"

namespace {

using namespace Orvane;

constexpr int Width = 1280;
constexpr int Height = 800;

// A 64 x 64 sprite image with a soft round alpha edge, written once to a scratch file.
std::string Write_Sprite_Image() {
    const int size = 64;
    std::vector<std::uint8_t> rgba(size * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
            const float edge = 1.0f - std::sqrt(dx * dx + dy * dy) * 2.0f;
            std::uint8_t* p = &rgba[(y * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(200 + x / 2);
            p[1] = static_cast<std::uint8_t>(180 + y / 2);
            p[2] = 230;
            p[3] = static_cast<std::uint8_t>(edge <= 0 ? 0 : edge >= 0.2f ? 255 : edge * 1275.0f);
        }
    }
    const std::string file = "/tmp/quarn_gl_frame_bench_sprite.png";
    stbi_write_png(file.c_str(), size, size, 4, rgba.data(), size * 4);
    return file;
}

// One frame of the overview: a full-screen background, `tiles` terrain tiles of a 30 x 30
// grid (each its own four-vertex list, as the cave's tiles are), and `sprites` alpha-blended
// 32 x 32 pixel sprite quads with their own world matrix and colour (landers, markers, text).
void Contest_Like_Frame(benchmark::State& state) {
    const int tiles = static_cast<int>(state.range(0));
    const int sprites = static_cast<int>(state.range(1));
    Platform::Sdl_Window window;
    Platform::Gl_Graphics_Device device;
    if (!window.Create("frame benchmark", 100, 100, Width, Height)) {
        state.SkipWithError("no display");
        return;
    }
    Platform::Services services;
    services.window = &window;
    services.graphics = &device;
    Platform::Install_Services(services);
    Renderer renderer;
    renderer.Start_Up(&window, Width, Height, false);
    const std::string image = Write_Sprite_Image();
    const std::int32_t texture = Textures().Load_Texture(image.c_str());

    const std::uint32_t grey = 0xFF606060u, white = 0xFFFFFFFFu;
    Vertex_List background;
    const Scene_Vertex screen[4] = {{0, 0, 100, grey, 0, 0},
                                    {1, 0, 100, grey, 8, 0},
                                    {0, 1, 100, grey, 0, 5},
                                    {1, 1, 100, grey, 8, 5}};
    background.Set_Vertices_Exact(Primitive_Triangle_Strip, screen, 4);
    background.texture = texture;
    std::vector<Vertex_List> terrain(static_cast<std::size_t>(tiles));
    const float cell = 1.0f / 30.0f;
    for (int i = 0; i < tiles; ++i) {
        const float x = static_cast<float>(i % 30) * cell;
        const float y = static_cast<float>(i / 30 % 30) * cell;
        const Scene_Vertex quad[4] = {{x, y, 1, white, 0, 0},
                                      {x + cell, y, 1, white, 1, 0},
                                      {x, y + cell, 1, white, 0, 1},
                                      {x + cell, y + cell, 1, white, 1, 1}};
        terrain[static_cast<std::size_t>(i)].Set_Vertices_Exact(Primitive_Triangle_Strip, quad, 4);
        terrain[static_cast<std::size_t>(i)].texture = texture;
    }

    const float sprite_w = 32.0f / Width, sprite_h = 32.0f / Height;
    float angle = 0.0f;
    for (auto _ : state) {
        renderer.Begin_Frame();
        renderer.Clear_Frame();
        renderer.Clear_Depth();
        renderer.Set_World_Matrix(Matrix4{});
        renderer.Draw_Vertex_List(background);
        for (const Vertex_List& tile : terrain) {
            renderer.Set_World_Matrix(Matrix4{});
            renderer.Push_Colour(1.0f, 1.0f, 1.0f, 1.0f);
            renderer.Draw_Vertex_List(tile);
            renderer.Pop_Colour();
        }
        for (int i = 0; i < sprites; ++i) {
            const float x = static_cast<float>(i % 40) / 40.0f + sprite_w;
            const float y = static_cast<float>(i / 40 % 25) / 25.0f + sprite_h;
            renderer.Set_World_Matrix(Matrix4{});
            renderer.Multiply_Translation(x, y, 1.0f);
            renderer.Multiply_Rotation(0, 0, angle + static_cast<float>(i));
            renderer.Push_Colour(0.5f + static_cast<float>(i % 3) * 0.25f, 0.8f, 1.0f, 0.9f);
            renderer.Draw_Quad(-sprite_w / 2, -sprite_h / 2, sprite_w, sprite_h, 1.0f, texture,
                               true);
            renderer.Pop_Colour();
        }
        renderer.End_Frame();
        renderer.Present_Frame();
        angle += 0.01f;
    }
    state.SetItemsProcessed(state.iterations());

    terrain.clear();
    background.Release_Storage();
    renderer.Shut_Down();
    Textures().Release_All();
    Reset_Renderer_State();
    Platform::Reset_Services();
    std::remove(image.c_str());
}

}  // namespace

BENCHMARK(Contest_Like_Frame)
    ->Args({0, 0})
    ->Args({600, 400})
    ->Args({0, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
