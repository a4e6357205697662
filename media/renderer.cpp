#include "media/renderer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/bitmap_font.h"
#include "media/matrix.h"
#include "media/texture_manager.h"
#include "platform/graphics_device.h"
#include "platform/services.h"
#include "platform/window_device.h"

namespace Orvane {

namespace {

// The ways starting the renderer can fail, with their messages. This platform has no separate
// runtime object to fetch beyond the installed graphics service, and no display-mode query or
// fullscreen format search, so only the first and last can happen. Fatal_Error writes the
// message with the cause as one line on stderr.
enum Start_Up_Failure { No_Runtime, No_Display_Mode, No_Fullscreen_Format, No_Device };
constexpr const char* Start_Up_Messages[] = {
    "Error getting Direct3D",
    "Error getting display mode\n",
    "Couldn't find a decent mode\n",
    "Error creating device\n",
};

constexpr int Quad_Vertices = 4;
constexpr std::uint32_t Clear_Colour = 0xFF000000u;
constexpr float Clear_Depth_Value = 1.0f;

// Exit status of a process whose graphics device could not be made.
constexpr int Fatal_Exit_Status = 5;

Renderer_State state;

// Replaces the world matrix W by m x W, so m reaches a vertex before what W held.
void Multiply_World(const Matrix4& m) {
    if (!state.device) return;
    state.world = Matrix_Multiply(m, state.world);
    state.device->Set_Transform(Platform::Transform_Slot::World, state.world);
}

// A product c x 255 truncated toward zero, kept to its own byte. Products outside the int32
// range (and NaN) pack as 0.
std::uint32_t Pack_Channel(float c) {
    const float product = c * 255.0f;
    if (!(product > -2147483648.0f && product < 2147483648.0f)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(product)) & 0xFFu;
}

}  // namespace

Renderer_State& Renderer_Globals() { return state; }

Renderer& The_Renderer() {
    static Renderer handle;
    return handle;
}

void Reset_Renderer_State() { state = Renderer_State{}; }

std::uint32_t Pack_Colour(const Colour& c) {
    return (Pack_Channel(c.a) << 24) | (Pack_Channel(c.r) << 16) | (Pack_Channel(c.g) << 8) |
           Pack_Channel(c.b);
}

std::int32_t Primitive_Count(std::int32_t kind, std::int32_t n) {
    std::int32_t count = 0;
    switch (kind) {
        case Primitive_Point_List:
            count = n;
            break;
        case Primitive_Line_List:
            count = n / 2;
            break;
        case Primitive_Line_Strip:
            count = n - 1;
            break;
        case Primitive_Triangle_List:
            count = n / 3;
            break;
        case Primitive_Triangle_Strip:
        case Primitive_Triangle_Fan:
            count = n - 2;
            break;
        default:
            return 0;
    }
    return count > 0 ? count : 0;
}

void Fatal_Error(long result, const char* message, const char* reason) {
    (void)result;
    (void)message;
    // The one line the program writes when it cannot start: what could not be made, and why.
    std::fprintf(stderr, "cannot create the graphics device: %s\n",
                 reason && *reason ? reason : "no cause given");
    if (state.device) {
        state.device->Destroy();
        state.device = nullptr;
        state.scene_quad = nullptr;
        state.screen_quad = nullptr;
    }
    std::exit(Fatal_Exit_Status);
}

// --- lifecycle -------------------------------------------------------------------------------

bool Renderer::Start_Up(Platform::Window_Device* window, std::int32_t width, std::int32_t height,
                        bool fullscreen) {
    // width and height only size a fullscreen back buffer; the device always takes the
    // window's client area, so they are not used.
    (void)width;
    (void)height;
    if (state.device) return true;  // the device is made once

    state.fullscreen = fullscreen;
    Platform::Graphics_Device* device = Platform::Current_Services().graphics;
    if (!device) Fatal_Error(0, Start_Up_Messages[No_Runtime], "no graphics service");
    if (!device->Create(window)) {
        // Without a window the device only knows that it has none; the window knows why.
        const Platform::Window_Device* services_window = Platform::Current_Services().window;
        const char* reason = device->Failure_Reason();
        if (!window && services_window && *services_window->Failure_Reason()) {
            reason = services_window->Failure_Reason();
        }
        Fatal_Error(0, Start_Up_Messages[No_Device], reason);
    }
    state.device = device;
    state.screen_width = device->Back_Buffer_Width();
    state.screen_height = device->Back_Buffer_Height();

    // The unit square of world space, (0, 0) top-left and y downward, fills the back buffer.
    state.world = Matrix_Identity();
    device->Set_Transform(Platform::Transform_Slot::View,
                          Matrix_Look_At_RH(Vector3{0.5f, 0.5f, -1.0f}, Vector3{0.5f, 0.5f, 0.0f},
                                            Vector3{0.0f, -1.0f, 0.0f}));
    device->Set_Transform(Platform::Transform_Slot::Projection,
                          Matrix_Ortho_RH(1.0f, 1.0f, 0.00001f, 200.0f));

    state.screen_quad = device->Create_Buffer(Quad_Vertices, Platform::Vertex_Format::Screen);
    state.scene_quad = device->Create_Buffer(Quad_Vertices, Platform::Vertex_Format::Scene);
    return true;
}

void Renderer::Shut_Down() {
    if (state.device) state.device->Set_Texture(nullptr);

    Textures().Release_Texture(Font().texture);
    Font().texture = -1;

    if (state.device) {
        state.device->Release_Buffer(state.screen_quad);
        state.screen_quad = nullptr;
        state.device->Release_Buffer(state.scene_quad);
        state.scene_quad = nullptr;
        state.device->Destroy();
        state.device = nullptr;
        // The device took its textures with it; the manager keeps only names and counts.
        Textures().Drop_Device_Textures();
    }
}

std::int32_t Renderer::Screen_Width() const { return state.screen_width; }

std::int32_t Renderer::Screen_Height() const { return state.screen_height; }

// --- frame -----------------------------------------------------------------------------------

void Renderer::Begin_Frame() {
    if (state.device) state.device->Begin_Scene();
}

void Renderer::Clear_Frame() {
    if (state.device) state.device->Clear(true, true, Clear_Colour, Clear_Depth_Value);
}

void Renderer::Clear_Depth() {
    if (state.device) state.device->Clear(false, true, Clear_Colour, Clear_Depth_Value);
}

void Renderer::End_Frame() {
    if (state.device) state.device->End_Scene();
}

void Renderer::Present_Frame() {
    if (state.device) state.device->Present();
}

// --- world transform -------------------------------------------------------------------------

void Renderer::Multiply_Translation(float x, float y, float z) {
    Multiply_World(Matrix_Translation(x, y, z));
}

void Renderer::Multiply_Rotation(float x, float y, float z) {
    if (x != 0.0f) Multiply_World(Matrix_Rotation_X(x));
    if (y != 0.0f) Multiply_World(Matrix_Rotation_Y(y));
    if (z != 0.0f) Multiply_World(Matrix_Rotation_Z(z));
}

void Renderer::Multiply_Scaling(float x, float y, float z) {
    Multiply_World(Matrix_Scaling(x, y, z));
}

void Renderer::Set_Translation(float x, float y, float z) {
    Set_World_Matrix(Matrix_Translation(x, y, z));
}

void Renderer::Set_World_Matrix(const Matrix4& m) {
    if (!state.device) return;
    state.world = m;
    state.device->Set_Transform(Platform::Transform_Slot::World, state.world);
}

void Renderer::Get_World_Matrix(Matrix4* m) const {
    if (!state.device || !m) return;
    *m = state.world;
}

// --- colour stack ----------------------------------------------------------------------------

void Renderer::Push_Colour(float r, float g, float b, float a) {
    // The stack is full: the push is counted, so that its pop removes nothing.
    if (state.colour_depth >= Colour_Stack_Capacity) {
        ++state.ignored_pushes;
        return;
    }
    Colour entry{r, g, b, a};
    if (state.colour_depth > 0) {
        const Colour& below = state.colour_stack[state.colour_depth - 1];
        entry = Colour{below.r * r, below.g * g, below.b * b, below.a * a};
    }
    state.colour_stack[state.colour_depth] = entry;
    ++state.colour_depth;
    state.draw_colour = Pack_Colour(entry);
}

void Renderer::Push_Colour(const Colour& c) { Push_Colour(c.r, c.g, c.b, c.a); }

void Renderer::Pop_Colour() {
    if (state.ignored_pushes > 0) {
        --state.ignored_pushes;
    } else if (state.colour_depth > 0) {
        --state.colour_depth;
    }
}

Colour Renderer::Current_Colour() const {
    if (state.colour_depth == 0) return Colour{1.0f, 1.0f, 1.0f, 1.0f};
    return state.colour_stack[state.colour_depth - 1];
}

// --- vertex lists ----------------------------------------------------------------------------

void Renderer::Draw_Vertex_List(const Vertex_List& list) {
    if (!state.device) return;
    state.device->Set_Texture(Textures().Get_Texture(list.texture));
    const std::int32_t primitives = Primitive_Count(list.kind, list.count);
    if (primitives > 0) {
        state.device->Draw(list.buffer, static_cast<Primitive_Kind>(list.kind), 0, primitives);
    }
    state.device->Set_Texture(nullptr);
}

Vertex_List::~Vertex_List() { Release_Storage(); }

namespace {

// CPU and GPU storage of exactly n > 0 vertices; the GPU copy stays null without a device or
// when the device cannot make it.
void Allocate_Storage(Vertex_List& list, std::int32_t n) {
    list.vertices = new Scene_Vertex[static_cast<std::size_t>(n)]();
    if (state.device) list.buffer = state.device->Create_Buffer(n, Platform::Vertex_Format::Scene);
    list.capacity = n;
}

// Stores the first n vertices in both copies. A GPU copy that cannot be written keeps what it
// had.
void Store_Vertices(Vertex_List& list, std::int32_t kind, const Scene_Vertex* vertices,
                    std::int32_t n) {
    list.kind = kind;
    list.count = n;
    std::memcpy(list.vertices, vertices, sizeof(Scene_Vertex) * static_cast<std::size_t>(n));
    if (list.buffer && state.device) state.device->Write_Buffer(list.buffer, vertices, n);
}

}  // namespace

void Vertex_List::Set_Vertices(std::int32_t new_kind, const Scene_Vertex* source, std::int32_t n) {
    if (n > capacity) {
        Release_Storage();
        Allocate_Storage(*this, n);
        count = n;
    }
    if (n > 0 && source) Store_Vertices(*this, new_kind, source, n);
}

void Vertex_List::Set_Vertices_Exact(std::int32_t new_kind, const Scene_Vertex* source,
                                     std::int32_t n) {
    if (n != capacity) {
        Release_Storage();
        if (n > 0) Allocate_Storage(*this, n);
    }
    if (n > 0 && source) Store_Vertices(*this, new_kind, source, n);
}

void Vertex_List::Reserve(std::int32_t n) {
    // A negative size reserves nothing, like 0.
    if (n < 0) n = 0;
    if (n == capacity) return;
    Release_Storage();
    if (n > 0) Allocate_Storage(*this, n);
    count = 0;
}

void Vertex_List::Release_Storage() {
    // Without a device the buffer went with it; there is nothing left to release.
    if (buffer && state.device) state.device->Release_Buffer(buffer);
    buffer = nullptr;
    delete[] vertices;
    vertices = nullptr;
    count = 0;
    capacity = 0;
}

}  // namespace Orvane
