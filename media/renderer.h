// The renderer: the process's one graphics device, the fixed view and projection, the world
// transform that callers build up, the colour stack that tints what is drawn, vertex lists,
// and the sprite and text drawing operations.
//
// The state is process-wide (Renderer_State); a `Renderer` object is only the handle through
// which states and objects call it. The device comes from the installed platform services.
// Implementation: media/renderer.cpp (device, transforms, colours, vertex lists),
// media/sprites.cpp (quads), media/bitmap_font.cpp (text).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace Orvane {

namespace Platform {
class Window_Device;
class Graphics_Device;
struct Device_Buffer;
}  // namespace Platform

constexpr int Colour_Stack_Capacity = 5;  // a sixth push is ignored (its pop is balanced)

// A vertex array with its GPU copy, a primitive kind and a texture id. Owned by whoever
// embeds it (Vertex_Shape_Object); not copyable.
struct Vertex_List {
    Vertex_List() = default;
    ~Vertex_List();
    Vertex_List(const Vertex_List&) = delete;
    Vertex_List& operator=(const Vertex_List&) = delete;

    // Grows storage only when n exceeds the capacity; n <= 0 changes nothing.
    void Set_Vertices(std::int32_t new_kind, const Scene_Vertex* source, std::int32_t n);
    // Storage of exactly n vertices (reallocated when n differs from the capacity).
    void Set_Vertices_Exact(std::int32_t new_kind, const Scene_Vertex* source, std::int32_t n);
    // Storage of exactly n vertices and count 0, unless the capacity already is n.
    void Reserve(std::int32_t n);
    // Frees both copies; count and capacity 0; kind and texture kept.
    void Release_Storage();

    Scene_Vertex* vertices = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::int32_t kind = Primitive_Triangle_Strip;
    Platform::Device_Buffer* buffer = nullptr;
    std::int32_t texture = -1;
};

// Primitives drawn for n vertices of a kind (0 for a kind outside 0..5 or a negative result).
std::int32_t Primitive_Count(std::int32_t kind, std::int32_t n);

// Packs a colour as ARGB: each component x 255, truncated toward zero, keeps its low byte, so
// a component outside 0..1 wraps within its own byte instead of spilling into another (no
// clamping); a product outside the int32 range, or NaN, packs as 0.
std::uint32_t Pack_Colour(const Colour& c);

// Process-wide renderer state. Reset_Renderer_State() puts it back as at program start.
struct Renderer_State {
    Platform::Graphics_Device* device = nullptr;  // null before Start_Up and after Shut_Down
    bool fullscreen = false;
    std::int32_t screen_width = 0;
    std::int32_t screen_height = 0;
    Platform::Device_Buffer* scene_quad = nullptr;   // 4 Scene_Vertex
    Platform::Device_Buffer* screen_quad = nullptr;  // 4 Screen_Vertex
    Matrix4 world;                                   // the device's world transform
    Colour colour_stack[Colour_Stack_Capacity];
    std::int32_t colour_depth = 0;
    std::int32_t ignored_pushes = 0;  // pushes beyond the capacity, popped first
    std::uint32_t draw_colour = 0xFFFFFFFFu;
};
Renderer_State& Renderer_Globals();
void Reset_Renderer_State();

// Writes "cannot create the graphics device: <reason>" as one line on stderr, releases the
// device and ends the process with exit status 5. `message` is the design's own text.
[[noreturn]] void Fatal_Error(long result, const char* message, const char* reason);

class Renderer {
public:
    // Creates the device of the installed services for the window and sets the fixed state.
    // Returns true; every failure ends the process through Fatal_Error.
    bool Start_Up(Platform::Window_Device* window, std::int32_t width, std::int32_t height,
                  bool fullscreen);
    void Shut_Down();
    // Back-buffer size fixed at Start_Up.
    std::int32_t Screen_Width() const;
    std::int32_t Screen_Height() const;

    void Begin_Frame();
    void Clear_Frame();
    void Clear_Depth();
    void End_Frame();
    void Present_Frame();

    // World transform: W becomes M x W (row vectors), so the last one multiplied reaches a
    // vertex first. Nothing happens while there is no device.
    void Multiply_Translation(float x, float y, float z);
    // One rotation per non-zero angle, multiplied in the order X, Y, Z.
    void Multiply_Rotation(float x, float y, float z);
    void Multiply_Scaling(float x, float y, float z);
    void Set_Translation(float x, float y, float z);
    void Set_World_Matrix(const Matrix4& m);
    void Get_World_Matrix(Matrix4* m) const;

    void Push_Colour(float r, float g, float b, float a);
    void Push_Colour(const Colour& c);
    void Pop_Colour();
    Colour Current_Colour() const;

    void Draw_Vertex_List(const Vertex_List& list);

    // Sprites (media/sprites.cpp). in_world false draws a screen quad in back-buffer pixels.
    void Draw_Quad(float x, float y, float w, float h, float z, std::int32_t texture,
                   bool in_world);
    void Draw_Quad_Mirrored(float x, float y, float w, float h, float z, std::int32_t texture,
                            bool in_world);
    void Draw_Textured_Rect(float x0, float y0, float x1, float y1, float z, std::int32_t texture,
                            float u_left, float v_top, float u_right, float v_bottom);

    // Text with the bitmap font (media/bitmap_font.cpp); both return the total advance.
    float Draw_Text(const char* text, float x, float y, float z, float height, float width_ratio);
    float Text_Width(const char* text, float height, float width_ratio);
};

// The process's own renderer handle, for an entry point that was handed none. A Renderer
// holds no state of its own, so every handle reaches the one process-wide renderer.
Renderer& The_Renderer();

}  // namespace Orvane
