// The graphics device on OpenGL 3.3 core, in an SDL GL context of the window (entry points
// through libepoxy). It reproduces the fixed render state of the device contract with one
// small shader program:
//  - the fragment is the texel times the vertex colour, in colour and alpha; with no texture
//    bound the vertex colour alone (a 1 x 1 white texture stands in for "none");
//  - blending source-alpha / one-minus-source-alpha; no depth test; no near/far clipping;
//  - point sampling and repeat wrapping, level 0 only;
//  - triangles that wind counter-clockwise on screen (y down) are culled;
//  - Scene vertices go through world x view x projection (row vectors); Screen vertices are
//    back-buffer pixels (x right, y down) drawn in opaque white, as a colourless
//    pre-transformed vertex is;
//  - presents with vertical sync where the driver allows it;
//  - the back buffer keeps the size of the window at Create: once the window is resized,
//    frames are drawn off the window and stretched over its client area at Present.
// Buffers are GL vertex buffers, drawn through one vertex array per vertex format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics_device.h"

namespace Orvane::Platform {

class Gl_Graphics_Device final : public Graphics_Device {
public:
    Gl_Graphics_Device();
    ~Gl_Graphics_Device() override;  // Destroy
    Gl_Graphics_Device(const Gl_Graphics_Device&) = delete;
    Gl_Graphics_Device& operator=(const Gl_Graphics_Device&) = delete;

    // Needs an SDL window made by Sdl_Window (an OpenGL window). False, holding nothing, when
    // there is no window, no GL context, GL below 3.3 or the shader program does not build.
    // A second call while the device exists does nothing and returns true.
    bool Create(Window_Device* window) override;
    const char* Failure_Reason() const override { return failure_.c_str(); }
    // Releases, in this order: every buffer and texture still alive, the white texture, the
    // off-window back buffer, the vertex arrays, the shader programs, the GL context. Pointers to
    // released buffers and textures must not be used again, except that releasing one later is
    // ignored.
    void Destroy() override;
    int Back_Buffer_Width() const override { return width_; }
    int Back_Buffer_Height() const override { return height_; }

    void Begin_Scene() override;
    void Clear(bool target, bool depth, std::uint32_t argb, float z) override;
    void End_Scene() override;
    void Present() override;

    void Set_Transform(Transform_Slot slot, const Matrix4& m) override;

    Device_Buffer* Create_Buffer(int vertex_count, Vertex_Format format) override;
    // False for a null buffer, a negative count or more vertices than the buffer holds.
    bool Write_Buffer(Device_Buffer* buffer, const void* vertices, int vertex_count) override;
    void Release_Buffer(Device_Buffer* buffer) override;

    Device_Texture* Create_Texture(const std::uint8_t* rgba, int width, int height) override;
    void Release_Texture(Device_Texture* texture) override;
    void Texture_Size(const Device_Texture* texture, int* width, int* height) const override;

    void Set_Texture(Device_Texture* texture) override;
    // Draws nothing for a null buffer, a count of zero or less, or a range beyond the buffer.
    void Draw(Device_Buffer* buffer, Primitive_Kind kind, int first_vertex,
              int primitive_count) override;

    // Reads a rectangle of the back buffer (x right, y down, in pixels) as packed ARGB, rows
    // top to bottom. Call it before Present: the back buffer is undefined after a swap. An
    // empty vector without a device or for a rectangle outside the back buffer.
    std::vector<std::uint32_t> Read_Pixels(int x, int y, int width, int height) const;

    // GL objects and device resources: private, see gl_graphics_device.cpp.
    struct State;

private:
    std::unique_ptr<State> state_;
    std::string failure_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace Orvane::Platform
