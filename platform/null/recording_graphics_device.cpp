/*
 * Stands in for a graphics back end in memory: buffers and textures are heap objects owned by two
 * maps, and calls become entries in a log while recording is on. Handles from the Create functions
 * go back through Find_Buffer and Find_Texture, which look the address up before the object is
 * touched. Set_Transform and Set_Texture change current state whether or not recording is on, and
 * Draw copies that state into its entry, so they must come before the draw they are meant for.
 * Calls go to calls_ through Record, while the bulky data of a draw sits in draws_ and is reached
 * by index.
 */
#include "platform/null/recording_graphics_device.h"

#include <cstring>

#include "platform/window_device.h"

namespace Orvane::Platform {

// The handles given out are these objects' addresses; both are only ever reached through the
// maps, so a stale or foreign handle is recognised instead of dereferenced.
struct Recording_Graphics_Device::Buffer {
    Vertex_Format format = Vertex_Format::Scene;
    // Fixed at creation; Write_Buffer refuses more than this and Draw cuts its copy here.
    int vertex_count = 0;
    std::vector<std::uint8_t> bytes;  // vertex_count * 24
};

struct Recording_Graphics_Device::Texture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4, or none when pixels are not kept
};

namespace {

// Size of one vertex in either format. The copies in Draw rely on Scene_Vertex and Screen_Vertex
// both having exactly this size.
constexpr int Vertex_Bytes = 24;

// Turns a handle into the map key. Insertion, lookup and erasure all go through it, so they
// compare the same plain address.
template <typename T>
const void* Key(const T* handle) {
    return static_cast<const void*>(handle);
}

}  // namespace

// Lists use separate vertices for each primitive, while strips and fans share them: 4 triangles
// take 12 vertices as a list but 6 as a strip or fan, and 4 lines take 8 as a list but 5 as a
// strip.
int Vertices_For_Primitives(Primitive_Kind kind, int primitive_count) {
    // Without this check, zero primitives of a strip or fan would still give 1 or 2 vertices.
    if (primitive_count <= 0) return 0;
    switch (kind) {
        case Primitive_Point_List:
            return primitive_count;
        case Primitive_Line_List:
            return primitive_count * 2;
        case Primitive_Line_Strip:
            return primitive_count + 1;
        case Primitive_Triangle_List:
            return primitive_count * 3;
        case Primitive_Triangle_Strip:
        case Primitive_Triangle_Fan:
            return primitive_count + 2;
    }
    return 0;
}

// Constructor and destructor are defined here because the maps own Buffer and Texture through
// unique_ptr, which needs the complete types to delete them; the header only declares them.
Recording_Graphics_Device::Recording_Graphics_Device() = default;
Recording_Graphics_Device::~Recording_Graphics_Device() = default;

bool Recording_Graphics_Device::Create(Window_Device* window) {
    // Set on every attempt, so a later success also clears the text given by Failure_Reason.
    failed_ = fail_create_;
    if (fail_create_) return false;
    // Defaults go in first and a window then overwrites them.
    width_ = Default_Back_Buffer_Width;
    height_ = Default_Back_Buffer_Height;
    if (window) window->Client_Size(&width_, &height_);
    world_ = view_ = projection_ = Matrix4{};
    bound_texture_ = nullptr;
    created_ = true;
    ++create_count_;
    return true;
}

// Objects freed here are not added to the released counts, so created minus released still shows
// what the caller left alive. Calling it again is harmless, and only a created device raises the
// destroy count.
void Recording_Graphics_Device::Destroy() {
    buffers_.clear();
    textures_.clear();
    bound_texture_ = nullptr;
    width_ = height_ = 0;
    if (created_) ++destroy_count_;
    created_ = false;
}

// The single gate for calls_: with recording off the entry is dropped, so the log does not grow.
void Recording_Graphics_Device::Record(const Recorded_Call& call) {
    if (recording_) calls_.push_back(call);
}

void Recording_Graphics_Device::Begin_Scene() {
    Recorded_Call call;
    call.call = Device_Call::Begin_Scene;
    Record(call);
}

void Recording_Graphics_Device::Clear(bool target, bool depth, std::uint32_t argb, float z) {
    Recorded_Call call;
    call.call = Device_Call::Clear;
    call.clear_target = target;
    call.clear_depth = depth;
    call.clear_argb = argb;
    call.clear_z = z;
    Record(call);
}

void Recording_Graphics_Device::End_Scene() {
    Recorded_Call call;
    call.call = Device_Call::End_Scene;
    Record(call);
}

void Recording_Graphics_Device::Present() {
    Recorded_Call call;
    call.call = Device_Call::Present;
    Record(call);
}

void Recording_Graphics_Device::Set_Transform(Transform_Slot slot, const Matrix4& m) {
    switch (slot) {
        case Transform_Slot::World:
            world_ = m;
            break;
        case Transform_Slot::View:
            view_ = m;
            break;
        case Transform_Slot::Projection:
            projection_ = m;
            break;
    }
}

const Matrix4& Recording_Graphics_Device::Transform(Transform_Slot slot) const {
    switch (slot) {
        case Transform_Slot::View:
            return view_;
        case Transform_Slot::Projection:
            return projection_;
        case Transform_Slot::World:
            break;
    }
    // World, and any value outside the three slots, ends here.
    return world_;
}

// The map is const here but the object it points to is not, which lets Write_Buffer change the
// bytes through the result.
Recording_Graphics_Device::Buffer* Recording_Graphics_Device::Find_Buffer(
    const Device_Buffer* buffer) const {
    auto it = buffers_.find(Key(buffer));
    return it == buffers_.end() ? nullptr : it->second.get();
}

Recording_Graphics_Device::Texture* Recording_Graphics_Device::Find_Texture(
    const Device_Texture* texture) const {
    auto it = textures_.find(Key(texture));
    return it == textures_.end() ? nullptr : it->second.get();
}

Device_Buffer* Recording_Graphics_Device::Create_Buffer(int vertex_count, Vertex_Format format) {
    if (fail_buffers_ || vertex_count < 0) return nullptr;
    auto buffer = std::make_unique<Buffer>();
    buffer->format = format;
    buffer->vertex_count = vertex_count;
    // New buffers read as zeros until written. The count is widened before multiplying, so the
    // product is not computed in int.
    buffer->bytes.assign(static_cast<std::size_t>(vertex_count) * Vertex_Bytes, 0);
    // Taken before the move below empties the local pointer; the object itself stays at the same
    // address when the map takes ownership.
    auto* handle = reinterpret_cast<Device_Buffer*>(buffer.get());
    buffers_.emplace(Key(handle), std::move(buffer));
    ++buffers_created_;
    return handle;
}

// Writes start at the first vertex, and those past vertex_count keep their earlier bytes.
bool Recording_Graphics_Device::Write_Buffer(Device_Buffer* handle, const void* vertices,
                                             int vertex_count) {
    Buffer* buffer = Find_Buffer(handle);
    if (fail_writes_ || !buffer || vertex_count < 0 || vertex_count > buffer->vertex_count)
        return false;
    // Tested before the source pointer, so an empty write succeeds even with null vertices.
    if (vertex_count == 0) return true;
    if (!vertices) return false;
    std::memcpy(buffer->bytes.data(), vertices,
                static_cast<std::size_t>(vertex_count) * Vertex_Bytes);
    return true;
}

void Recording_Graphics_Device::Release_Buffer(Device_Buffer* handle) {
    if (!handle) return;
    if (buffers_.erase(Key(handle)) == 0) {
        ++invalid_releases_;
        return;
    }
    ++buffers_released_;
}

Device_Texture* Recording_Graphics_Device::Create_Texture(const std::uint8_t* rgba, int width,
                                                          int height) {
    if (fail_textures_ || width <= 0 || height <= 0 || (keeps_pixels_ && !rgba)) return nullptr;
    auto texture = std::make_unique<Texture>();
    texture->width = width;
    texture->height = height;
    if (keeps_pixels_) {
        // Four bytes per pixel: a 2 x 3 image copies 24 bytes from rgba, which must hold that
        // many.
        const std::size_t size =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        texture->pixels.assign(rgba, rgba + size);
    }
    auto* handle = reinterpret_cast<Device_Texture*>(texture.get());
    textures_.emplace(Key(handle), std::move(texture));
    ++textures_created_;
    return handle;
}

void Recording_Graphics_Device::Release_Texture(Device_Texture* handle) {
    if (!handle) return;
    if (textures_.erase(Key(handle)) == 0) {
        ++invalid_releases_;
        return;
    }
    // Drops the binding so that later draws do not record a released handle.
    if (bound_texture_ == handle) bound_texture_ = nullptr;
    ++textures_released_;
}

void Recording_Graphics_Device::Texture_Size(const Device_Texture* handle, int* width,
                                             int* height) const {
    const Texture* texture = Find_Texture(handle);
    if (width) *width = texture ? texture->width : 0;
    if (height) *height = texture ? texture->height : 0;
}

void Recording_Graphics_Device::Set_Texture(Device_Texture* texture) {
    // Stored without a lookup and even when not recording, so draws made after Start_Recording
    // still see the texture bound earlier.
    bound_texture_ = texture;
    Recorded_Call call;
    call.call = Device_Call::Set_Texture;
    call.texture = texture;
    Record(call);
}

// Keeps the arguments as passed and copies the vertices, so later writes to the buffer or its
// release do not alter the recorded draw.
void Recording_Graphics_Device::Draw(Device_Buffer* handle, Primitive_Kind kind, int first_vertex,
                                     int primitive_count) {
    // Record would drop the call anyway, but draws_ is filled directly and needs its own check.
    if (!recording_) return;
    Recorded_Draw draw;
    draw.buffer = handle;
    draw.texture = bound_texture_;
    draw.kind = kind;
    draw.first_vertex = first_vertex;
    draw.primitive_count = primitive_count;
    draw.world = world_;
    draw.view = view_;
    draw.projection = projection_;
    if (const Buffer* buffer = Find_Buffer(handle)) {
        draw.format = buffer->format;
        int first = first_vertex < 0 ? 0 : first_vertex;
        int count = Vertices_For_Primitives(kind, primitive_count);
        // Keeps the range inside the buffer. With 10 vertices, first_vertex 6 and 2 listed
        // triangles, 6 vertices are wanted but 4 remain, so 4 are copied from byte 144 on.
        // Comparing with the remainder avoids adding first and count, which could overflow.
        if (first > buffer->vertex_count) first = buffer->vertex_count;
        if (count > buffer->vertex_count - first) count = buffer->vertex_count - first;
        const std::uint8_t* from =
            buffer->bytes.data() + static_cast<std::size_t>(first) * Vertex_Bytes;
        if (count > 0) {
            if (buffer->format == Vertex_Format::Scene) {
                draw.scene_vertices.resize(static_cast<std::size_t>(count));
                std::memcpy(draw.scene_vertices.data(), from,
                            static_cast<std::size_t>(count) * Vertex_Bytes);
            } else {
                draw.screen_vertices.resize(static_cast<std::size_t>(count));
                std::memcpy(draw.screen_vertices.data(), from,
                            static_cast<std::size_t>(count) * Vertex_Bytes);
            }
        }
    } else {
        // An unknown handle still leaves an entry, with a null buffer and no vertices, so the
        // attempt shows in the log.
        draw.buffer = nullptr;
    }
    Recorded_Call call;
    call.call = Device_Call::Draw;
    // Read before the push, when the size equals the index the new draw will get.
    call.draw_index = draws_.size();
    draws_.push_back(std::move(draw));
    Record(call);
}

// Both lists go together because draw_index in calls_ points into draws_.
void Recording_Graphics_Device::Clear_Record() {
    calls_.clear();
    draws_.clear();
}

std::vector<Device_Call> Recording_Graphics_Device::Call_Sequence() const {
    std::vector<Device_Call> sequence;
    sequence.reserve(calls_.size());
    for (const Recorded_Call& call : calls_) sequence.push_back(call.call);
    return sequence;
}

// The pointer leads into the live texture and ends with its release or Destroy.
const std::vector<std::uint8_t>* Recording_Graphics_Device::Texture_Pixels(
    const Device_Texture* handle) const {
    const Texture* texture = Find_Texture(handle);
    return texture ? &texture->pixels : nullptr;
}

// Shows the current contents, including later writes; the vertices in a Recorded_Draw stay as they
// were at the draw.
const std::vector<std::uint8_t>* Recording_Graphics_Device::Buffer_Bytes(
    const Device_Buffer* handle) const {
    const Buffer* buffer = Find_Buffer(handle);
    return buffer ? &buffer->bytes : nullptr;
}

// Either output may be null, and both are left untouched when the handle is unknown.
bool Recording_Graphics_Device::Buffer_Info(const Device_Buffer* handle, Vertex_Format* format,
                                            int* vertex_count) const {
    const Buffer* buffer = Find_Buffer(handle);
    if (!buffer) return false;
    if (format) *format = buffer->format;
    if (vertex_count) *vertex_count = buffer->vertex_count;
    return true;
}

}  // namespace Orvane::Platform
