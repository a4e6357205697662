// The graphics device: the one contract between the renderer and a drawing back end.
//
// It mirrors the fixed-function behaviour the renderer relies on, and nothing more:
//  - the render state is fixed when the device is created and never changes: texture colour
//    and alpha multiplied by the vertex colour, blending source-alpha / inverse-source-alpha,
//    no depth test, no clipping, point sampling, wrap addressing, triangles that wind
//    counter-clockwise on screen culled;
//  - a vertex goes through world x view x projection (row vectors) and then to the back
//    buffer with clip x = -1 at the left edge and clip y = +1 at the top edge;
//  - screen vertices (Vertex_Format::Screen) are already in back-buffer pixels and skip all
//    three transforms.
// Back ends: platform/null (recording, for tests and headless runs), platform/sdl (OpenGL).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace Orvane::Platform {

class Window_Device;

enum class Vertex_Format { Scene, Screen };  // Scene_Vertex or Screen_Vertex, both 24 bytes
enum class Transform_Slot { World, View, Projection };

// Opaque device objects. The device owns them until they are released through it.
struct Device_Buffer;
struct Device_Texture;

class Graphics_Device {
public:
    virtual ~Graphics_Device() = default;

    // Creates the device for the window, with vertical sync. False when no device can be
    // made (no display, no context); the renderer then ends the process.
    virtual bool Create(Window_Device* window) = 0;
    // After a failed Create: what could not be made, in a few words ("" when nothing failed).
    virtual const char* Failure_Reason() const { return ""; }
    // Releases the device; buffers and textures still alive become invalid.
    virtual void Destroy() = 0;
    // Back-buffer size in pixels as it was at Create; 0 before Create.
    virtual int Back_Buffer_Width() const = 0;
    virtual int Back_Buffer_Height() const = 0;

    virtual void Begin_Scene() = 0;
    // Clears the colour target and/or the depth buffer.
    virtual void Clear(bool target, bool depth, std::uint32_t argb, float z) = 0;
    virtual void End_Scene() = 0;
    virtual void Present() = 0;

    virtual void Set_Transform(Transform_Slot slot, const Matrix4& m) = 0;

    // A vertex buffer of `vertex_count` vertices of the given format; null on failure.
    virtual Device_Buffer* Create_Buffer(int vertex_count, Vertex_Format format) = 0;
    // Copies `vertex_count` vertices into the start of the buffer (lock, copy, unlock).
    // False, copying nothing, when the buffer cannot be written.
    virtual bool Write_Buffer(Device_Buffer* buffer, const void* vertices, int vertex_count) = 0;
    virtual void Release_Buffer(Device_Buffer* buffer) = 0;

    // A texture from tightly packed RGBA8 pixels, rows top to bottom; null on failure. A device
    // that keeps no pixels takes a null source and keeps only the sides.
    virtual Device_Texture* Create_Texture(const std::uint8_t* rgba, int width, int height) = 0;
    // Whether textures keep the pixels they are made from (always, for a device that draws).
    virtual bool Keeps_Pixels() const { return true; }
    // Asks a device that draws nothing to keep no pixels of the textures made from now on, so
    // that no image need be decoded for it; false (nothing changes) from a device that draws.
    virtual bool Keep_No_Pixels() { return false; }
    virtual void Release_Texture(Device_Texture* texture) = 0;
    // Size of mip level 0; 0 x 0 for null.
    virtual void Texture_Size(const Device_Texture* texture, int* width, int* height) const = 0;

    // Binds the texture of stage 0 (null: none).
    virtual void Set_Texture(Device_Texture* texture) = 0;
    // Draws `primitive_count` primitives of `kind` from the buffer, starting at `first_vertex`,
    // with the current transforms and texture. A null buffer draws nothing.
    virtual void Draw(Device_Buffer* buffer, Primitive_Kind kind, int first_vertex,
                      int primitive_count) = 0;
};

}  // namespace Orvane::Platform
