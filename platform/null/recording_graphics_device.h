// A graphics device that draws nothing and, when asked to, records what it is asked to do.
//
// Headless runs use it with recording off: buffers and textures are plain heap objects holding
// their vertices and pixels (or, once asked to keep no pixels, only their sides), freed when
// they are released, and nothing else is kept, so a long run does not grow memory. Tests switch
// recording on and read back every frame call, every texture binding and every draw with the
// transforms of that moment and a copy of the vertices it used. Creation and release counts are
// kept at all times.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/graphics_device.h"

namespace Orvane::Platform {

// Back-buffer size when the device is created without a window.
constexpr int Default_Back_Buffer_Width = 1280;
constexpr int Default_Back_Buffer_Height = 800;

enum class Device_Call { Begin_Scene, Clear, End_Scene, Present, Set_Texture, Draw };

// One call in the order it was made. Only the fields of its kind are meaningful.
struct Recorded_Call {
    Device_Call call = Device_Call::Begin_Scene;
    // Clear
    bool clear_target = false;
    bool clear_depth = false;
    std::uint32_t clear_argb = 0;
    float clear_z = 0.0f;
    // Set_Texture
    const Device_Texture* texture = nullptr;
    // Draw: position in Draws()
    std::size_t draw_index = 0;
};

// One Draw with the state it was made in.
struct Recorded_Draw {
    const Device_Buffer* buffer = nullptr;    // null: nothing was drawn
    const Device_Texture* texture = nullptr;  // bound at the time of the draw
    Primitive_Kind kind = Primitive_Point_List;
    int first_vertex = 0;
    int primitive_count = 0;
    Vertex_Format format = Vertex_Format::Scene;
    Matrix4 world, view, projection;
    // The vertices the primitives use, from first_vertex on, cut at the end of the buffer.
    // Only the vector of the buffer's format is filled.
    std::vector<Scene_Vertex> scene_vertices;
    std::vector<Screen_Vertex> screen_vertices;
};

class Recording_Graphics_Device : public Graphics_Device {
public:
    Recording_Graphics_Device();
    ~Recording_Graphics_Device() override;

    // Succeeds unless Fail_Create(true) was called. The back-buffer size is the window's client
    // size, or 1280 x 800 when `window` is null. Transforms start as identities.
    bool Create(Window_Device* window) override;
    // "creation refused" after a Create that Fail_Create(true) made fail.
    const char* Failure_Reason() const override { return failed_ ? "creation refused" : ""; }
    // Frees every buffer and texture still alive; their handles become invalid.
    void Destroy() override;
    int Back_Buffer_Width() const override { return width_; }
    int Back_Buffer_Height() const override { return height_; }

    void Begin_Scene() override;
    void Clear(bool target, bool depth, std::uint32_t argb, float z) override;
    void End_Scene() override;
    void Present() override;

    void Set_Transform(Transform_Slot slot, const Matrix4& m) override;

    // Null (and not counted) for a negative count or after Fail_Buffer_Creation(true).
    Device_Buffer* Create_Buffer(int vertex_count, Vertex_Format format) override;
    // False, copying nothing, for a null or unknown buffer, a negative count, more vertices than
    // the buffer holds, a null source with a positive count, or after Fail_Buffer_Writes(true).
    bool Write_Buffer(Device_Buffer* buffer, const void* vertices, int vertex_count) override;
    // A null handle is ignored; an unknown one (already released, or from before Destroy) is
    // only counted in Invalid_Releases().
    void Release_Buffer(Device_Buffer* buffer) override;

    // Null (and not counted) for sides <= 0, after Fail_Texture_Creation(true) or for a null
    // source while pixels are kept.
    Device_Texture* Create_Texture(const std::uint8_t* rgba, int width, int height) override;
    // Pixels are kept (and copied) until Keep_No_Pixels; then textures hold only their sides
    // and Texture_Pixels gives an empty vector.
    bool Keeps_Pixels() const override { return keeps_pixels_; }
    bool Keep_No_Pixels() override {
        keeps_pixels_ = false;
        return true;
    }
    void Release_Texture(Device_Texture* texture) override;
    void Texture_Size(const Device_Texture* texture, int* width, int* height) const override;

    void Set_Texture(Device_Texture* texture) override;
    void Draw(Device_Buffer* buffer, Primitive_Kind kind, int first_vertex,
              int primitive_count) override;

    // --- for tests ---------------------------------------------------------------------------

    // Failure switches, all off by default.
    void Fail_Create(bool fail) { fail_create_ = fail; }
    void Fail_Buffer_Creation(bool fail) { fail_buffers_ = fail; }
    void Fail_Buffer_Writes(bool fail) { fail_writes_ = fail; }
    void Fail_Texture_Creation(bool fail) { fail_textures_ = fail; }

    // Recording is off by default. Starting keeps what was recorded before; Clear_Record
    // forgets it (counts are kept).
    void Start_Recording() { recording_ = true; }
    void Stop_Recording() { recording_ = false; }
    bool Is_Recording() const { return recording_; }
    void Clear_Record();
    const std::vector<Recorded_Call>& Calls() const { return calls_; }
    const std::vector<Recorded_Draw>& Draws() const { return draws_; }
    // The kinds of the recorded calls, in order.
    std::vector<Device_Call> Call_Sequence() const;

    bool Is_Created() const { return created_; }
    int Create_Count() const { return create_count_; }
    int Destroy_Count() const { return destroy_count_; }
    const Matrix4& Transform(Transform_Slot slot) const;
    const Device_Texture* Bound_Texture() const { return bound_texture_; }

    int Buffers_Created() const { return buffers_created_; }
    int Buffers_Released() const { return buffers_released_; }
    int Textures_Created() const { return textures_created_; }
    int Textures_Released() const { return textures_released_; }
    int Live_Buffers() const { return static_cast<int>(buffers_.size()); }
    int Live_Textures() const { return static_cast<int>(textures_.size()); }
    int Invalid_Releases() const { return invalid_releases_; }

    // Contents of live objects; null for unknown handles.
    const std::vector<std::uint8_t>* Texture_Pixels(const Device_Texture* texture) const;
    // The buffer's vertices (24 bytes each) and its format and size.
    const std::vector<std::uint8_t>* Buffer_Bytes(const Device_Buffer* buffer) const;
    bool Buffer_Info(const Device_Buffer* buffer, Vertex_Format* format, int* vertex_count) const;

private:
    struct Buffer;
    struct Texture;
    Buffer* Find_Buffer(const Device_Buffer* buffer) const;
    Texture* Find_Texture(const Device_Texture* texture) const;
    void Record(const Recorded_Call& call);

    bool created_ = false;
    int width_ = 0;
    int height_ = 0;
    Matrix4 world_, view_, projection_;
    const Device_Texture* bound_texture_ = nullptr;

    std::unordered_map<const void*, std::unique_ptr<Buffer>> buffers_;
    std::unordered_map<const void*, std::unique_ptr<Texture>> textures_;

    bool fail_create_ = false;
    bool failed_ = false;
    bool fail_buffers_ = false;
    bool fail_writes_ = false;
    bool fail_textures_ = false;
    bool keeps_pixels_ = true;

    bool recording_ = false;
    std::vector<Recorded_Call> calls_;
    std::vector<Recorded_Draw> draws_;

    int create_count_ = 0;
    int destroy_count_ = 0;
    int buffers_created_ = 0;
    int buffers_released_ = 0;
    int textures_created_ = 0;
    int textures_released_ = 0;
    int invalid_releases_ = 0;
};

// Vertices used by `primitive_count` primitives of `kind` (0 for a count <= 0 or a kind
// outside the six).
int Vertices_For_Primitives(Primitive_Kind kind, int primitive_count);

}  // namespace Orvane::Platform
