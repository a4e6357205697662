// Sprite quads: one textured quad per call, written into the renderer's shared one-quad
// buffers (scene or screen) and drawn as a two-triangle strip. Nothing here allocates.
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/graphics_device.h"

namespace Orvane {

namespace {

constexpr int Quad_Vertices = 4;
constexpr int Quad_Triangles = 2;

// Corners in strip order: top-left, top-right, bottom-left, bottom-right.
struct Quad_Corners {
    float x[Quad_Vertices];
    float y[Quad_Vertices];
};

Quad_Corners Corners(float x0, float y0, float x1, float y1) {
    return Quad_Corners{{x0, x1, x0, x1}, {y0, y0, y1, y1}};
}

// Texture coordinates in strip order.
struct Quad_Mapping {
    float u[Quad_Vertices];
    float v[Quad_Vertices];
};

constexpr Quad_Mapping Plain_Mapping{{0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
constexpr Quad_Mapping Mirrored_Mapping{{1.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};

// Writes the quad into `buffer` and draws it with the texture bound. A buffer that cannot be
// written is not drawn, since it still holds the previous quad.
template <typename Vertex>
void Draw_Quad_Buffer(Platform::Device_Buffer* buffer, const Vertex (&vertices)[Quad_Vertices],
                      std::int32_t texture) {
    Platform::Graphics_Device* device = Renderer_Globals().device;
    if (!device->Write_Buffer(buffer, vertices, Quad_Vertices)) return;
    device->Set_Texture(Textures().Get_Texture(texture));
    device->Draw(buffer, Primitive_Triangle_Strip, 0, Quad_Triangles);
    device->Set_Texture(nullptr);
}

void Draw_Scene_Quad(const Quad_Corners& corners, const Quad_Mapping& mapping, float z,
                     std::int32_t texture) {
    const Renderer_State& state = Renderer_Globals();
    if (!state.device) return;
    Scene_Vertex vertices[Quad_Vertices];
    for (int i = 0; i < Quad_Vertices; ++i) {
        vertices[i] = Scene_Vertex{corners.x[i],      corners.y[i], z,
                                   state.draw_colour, mapping.u[i], mapping.v[i]};
    }
    Draw_Quad_Buffer(state.scene_quad, vertices, texture);
}

// Screen quads carry no colour and are never mirrored.
void Draw_Screen_Quad(const Quad_Corners& corners, float z, std::int32_t texture) {
    const Renderer_State& state = Renderer_Globals();
    if (!state.device) return;
    Screen_Vertex vertices[Quad_Vertices];
    for (int i = 0; i < Quad_Vertices; ++i) {
        vertices[i] = Screen_Vertex{corners.x[i], corners.y[i],       z,
                                    1.0f,         Plain_Mapping.u[i], Plain_Mapping.v[i]};
    }
    Draw_Quad_Buffer(state.screen_quad, vertices, texture);
}

}  // namespace

void Renderer::Draw_Quad(float x, float y, float w, float h, float z, std::int32_t texture,
                         bool in_world) {
    const Quad_Corners corners = Corners(x, y, x + w, y + h);
    if (in_world) {
        Draw_Scene_Quad(corners, Plain_Mapping, z, texture);
    } else {
        Draw_Screen_Quad(corners, z, texture);
    }
}

void Renderer::Draw_Quad_Mirrored(float x, float y, float w, float h, float z, std::int32_t texture,
                                  bool in_world) {
    const Quad_Corners corners = Corners(x, y, x + w, y + h);
    if (in_world) {
        Draw_Scene_Quad(corners, Mirrored_Mapping, z, texture);
    } else {
        Draw_Screen_Quad(corners, z, texture);
    }
}

void Renderer::Draw_Textured_Rect(float x0, float y0, float x1, float y1, float z,
                                  std::int32_t texture, float u_left, float v_top, float u_right,
                                  float v_bottom) {
    const Quad_Mapping mapping{{u_left, u_right, u_left, u_right},
                               {v_top, v_top, v_bottom, v_bottom}};
    Draw_Scene_Quad(Corners(x0, y0, x1, y1), mapping, z, texture);
}

}  // namespace Orvane
