#include "platform/sdl/gl_graphics_device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "platform/window_device.h"

namespace Orvane::Platform {

namespace {

// The device's own buffer and texture records. The contract's Device_Buffer and
// Device_Texture stay incomplete types: their pointers are these records, cast, so no other
// back end's definition of them can clash with ours.
struct Gl_Buffer {
    GLuint name = 0;
    int capacity = 0;  // vertices
    Vertex_Format format = Vertex_Format::Scene;
};

struct Gl_Texture {
    GLuint name = 0;
    int width = 0;
    int height = 0;
};

Gl_Buffer* From(Device_Buffer* buffer) { return reinterpret_cast<Gl_Buffer*>(buffer); }
Device_Buffer* To(Gl_Buffer* buffer) { return reinterpret_cast<Device_Buffer*>(buffer); }
const Gl_Texture* From(const Device_Texture* texture) {
    return reinterpret_cast<const Gl_Texture*>(texture);
}
Gl_Texture* From(Device_Texture* texture) { return reinterpret_cast<Gl_Texture*>(texture); }
Device_Texture* To(Gl_Texture* texture) { return reinterpret_cast<Device_Texture*>(texture); }

constexpr int Vertex_Size = 24;  // both formats

// Scene vertices: x, y, z, packed ARGB colour, u, v. The positions go through world, view and
// projection as row vectors, p * W * V * P, which in GLSL's column form is P * (V * (W * p)).
// The colour arrives as a BGRA attribute, so it is already (r, g, b, a).
const char* const Scene_Vertex_Shader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 texcoord;
uniform mat4 world;
uniform mat4 view;
uniform mat4 projection;
out vec4 vertex_colour;
out vec2 vertex_texcoord;
void main() {
    gl_Position = projection * (view * (world * vec4(position, 1.0)));
    vertex_colour = colour;
    vertex_texcoord = texcoord;
}
)";

// Screen vertices: x, y in back-buffer pixels (y down), z as depth 0..1, rhw (1), u, v. They
// carry no colour and are drawn in opaque white.
const char* const Screen_Vertex_Shader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 2) in vec2 texcoord;
uniform vec2 pixel_to_clip;
out vec4 vertex_colour;
out vec2 vertex_texcoord;
void main() {
    gl_Position = vec4(position.x * pixel_to_clip.x - 1.0, 1.0 - position.y * pixel_to_clip.y,
                       position.z * 2.0 - 1.0, 1.0);
    vertex_colour = vec4(1.0);
    vertex_texcoord = texcoord;
}
)";

// Texture colour and alpha modulated by the vertex colour.
const char* const Fragment_Shader = R"(#version 330 core
in vec4 vertex_colour;
in vec2 vertex_texcoord;
uniform sampler2D image;
out vec4 fragment;
void main() {
    fragment = texture(image, vertex_texcoord) * vertex_colour;
}
)";

GLuint Compile(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// 0 when either stage fails to compile or the program fails to link.
GLuint Link(const char* vertex_source, const char* fragment_source) {
    GLuint vertex = Compile(GL_VERTEX_SHADER, vertex_source);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragment_source);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return program;
}

GLenum Gl_Mode(Primitive_Kind kind) {
    switch (kind) {
        case Primitive_Point_List:
            return GL_POINTS;
        case Primitive_Line_List:
            return GL_LINES;
        case Primitive_Line_Strip:
            return GL_LINE_STRIP;
        case Primitive_Triangle_List:
            return GL_TRIANGLES;
        case Primitive_Triangle_Strip:
            return GL_TRIANGLE_STRIP;
        case Primitive_Triangle_Fan:
            return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

// Vertices used by `primitives` primitives of the kind; 0 for a kind outside the six.
std::int64_t Vertices_For(Primitive_Kind kind, std::int64_t primitives) {
    switch (kind) {
        case Primitive_Point_List:
            return primitives;
        case Primitive_Line_List:
            return primitives * 2;
        case Primitive_Line_Strip:
            return primitives + 1;
        case Primitive_Triangle_List:
            return primitives * 3;
        case Primitive_Triangle_Strip:
        case Primitive_Triangle_Fan:
            return primitives + 2;
    }
    return 0;
}

// Forgets earlier GL errors, so the next glGetError speaks of the call that follows.
void Drain_Gl_Errors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
}

}  // namespace

struct Gl_Graphics_Device::State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    GLuint scene_program = 0;
    GLuint screen_program = 0;
    GLint world_location = -1;
    GLint view_location = -1;
    GLint projection_location = -1;

    // One vertex array per format, and the buffer its attributes currently point into.
    GLuint vertex_arrays[2] = {0, 0};
    Gl_Buffer* attached[2] = {nullptr, nullptr};
    int current_format = -1;  // the format whose program and vertex array are bound

    GLuint white_texture = 0;       // bound when no texture is set
    Gl_Texture* texture = nullptr;  // set by Set_Texture, bound lazily by Draw
    GLuint bound_texture = 0;

    // A back buffer of its own, used while the window's drawable differs from the size fixed
    // at Create: frames are drawn into it and stretched onto the window at Present.
    GLuint frame_buffer = 0;
    GLuint colour_buffer = 0;
    GLuint depth_buffer = 0;
    bool drawing_off_window = false;

    Matrix4 transforms[3];                         // world, view, projection
    bool transform_stale[3] = {true, true, true};  // not yet in the scene program's uniforms

    std::unordered_set<Gl_Buffer*> buffers;
    std::unordered_set<Gl_Texture*> textures;
};

namespace {

using State = Gl_Graphics_Device::State;

void Set_Up_Programs(State& s, int w, int h) {
    s.world_location = glGetUniformLocation(s.scene_program, "world");
    s.view_location = glGetUniformLocation(s.scene_program, "view");
    s.projection_location = glGetUniformLocation(s.scene_program, "projection");
    glUseProgram(s.scene_program);
    glUniform1i(glGetUniformLocation(s.scene_program, "image"), 0);
    glUseProgram(s.screen_program);
    glUniform1i(glGetUniformLocation(s.screen_program, "image"), 0);
    glUniform2f(glGetUniformLocation(s.screen_program, "pixel_to_clip"),
                2.0f / static_cast<float>(w > 0 ? w : 1), 2.0f / static_cast<float>(h > 0 ? h : 1));
    glUseProgram(0);
}

// Scene vertices use position, colour and texture coordinates; screen vertices have no colour.
// The attributes are pointed at a buffer when one is first drawn.
void Set_Up_Vertex_Arrays(State& s) {
    glGenVertexArrays(2, s.vertex_arrays);
    glBindVertexArray(s.vertex_arrays[static_cast<int>(Vertex_Format::Scene)]);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glBindVertexArray(s.vertex_arrays[static_cast<int>(Vertex_Format::Screen)]);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(2);
    glBindVertexArray(0);
}

void Set_Up_White_Texture(State& s) {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &s.white_texture);
    glBindTexture(GL_TEXTURE_2D, s.white_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    s.bound_texture = s.white_texture;
}

// The render state, set once and never changed.
void Set_Up_Fixed_State(int w, int h) {
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_DEPTH_CLAMP);  // nothing is clipped against the near and far planes
    glDisable(GL_DITHER);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Winding is judged as seen on screen, which GL's window coordinates (y up) show the right
    // way round: clockwise triangles are the front, counter-clockwise ones are culled.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// The off-window back buffer: colour without alpha, as the window's, and a 16-bit depth
// buffer. Without a complete frame buffer, frames always go straight to the window.
void Set_Up_Frame_Buffer(State& s, int w, int h) {
    glGenFramebuffers(1, &s.frame_buffer);
    glGenRenderbuffers(1, &s.colour_buffer);
    glGenRenderbuffers(1, &s.depth_buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s.colour_buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, s.depth_buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, s.frame_buffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              s.colour_buffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depth_buffer);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        glDeleteFramebuffers(1, &s.frame_buffer);
        glDeleteRenderbuffers(1, &s.colour_buffer);
        glDeleteRenderbuffers(1, &s.depth_buffer);
        s.frame_buffer = s.colour_buffer = s.depth_buffer = 0;
    }
}

}  // namespace

Gl_Graphics_Device::Gl_Graphics_Device() = default;

Gl_Graphics_Device::~Gl_Graphics_Device() { Destroy(); }

bool Gl_Graphics_Device::Create(Window_Device* window) {
    if (state_) return true;
    SDL_Window* sdl_window = window ? static_cast<SDL_Window*>(window->Native_Handle()) : nullptr;
    if (!sdl_window || (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_OPENGL) == 0) {
        failure_ = window ? "the window was not made for OpenGL" : "no window";
        return false;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(sdl_window);
    if (!context) {
        failure_ = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
        return false;
    }
    if (SDL_GL_MakeCurrent(sdl_window, context) != 0) {
        failure_ =
            std::string("the OpenGL context cannot be made current (") + SDL_GetError() + ")";
        SDL_GL_DeleteContext(context);
        return false;
    }
    if (epoxy_gl_version() < 33) {
        const int version = epoxy_gl_version();
        failure_ = "OpenGL 3.3 is needed, the driver offers " + std::to_string(version / 10) + "." +
                   std::to_string(version % 10);
        SDL_GL_DeleteContext(context);
        return false;
    }

    state_ = std::make_unique<State>();
    State& s = *state_;
    s.window = sdl_window;
    s.context = context;

    s.scene_program = Link(Scene_Vertex_Shader, Fragment_Shader);
    s.screen_program = Link(Screen_Vertex_Shader, Fragment_Shader);
    if (!s.scene_program || !s.screen_program) {
        Destroy();
        failure_ = "the shaders did not compile or link";
        return false;
    }

    // Vertical sync where the driver offers it; a refusal only means frames are not paced.
    SDL_GL_SetSwapInterval(1);

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl_window, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(sdl_window, &w, &h);
    width_ = w;
    height_ = h;

    Set_Up_Programs(s, w, h);
    Set_Up_Vertex_Arrays(s);
    Set_Up_White_Texture(s);
    Set_Up_Fixed_State(w, h);
    Set_Up_Frame_Buffer(s, w, h);
    return true;
}

void Gl_Graphics_Device::Destroy() {
    if (!state_) return;
    State& s = *state_;
    for (Gl_Buffer* buffer : s.buffers) {
        glDeleteBuffers(1, &buffer->name);
        delete buffer;
    }
    s.buffers.clear();
    for (Gl_Texture* texture : s.textures) {
        glDeleteTextures(1, &texture->name);
        delete texture;
    }
    s.textures.clear();
    if (s.white_texture) glDeleteTextures(1, &s.white_texture);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (s.frame_buffer) glDeleteFramebuffers(1, &s.frame_buffer);
    if (s.colour_buffer) glDeleteRenderbuffers(1, &s.colour_buffer);
    if (s.depth_buffer) glDeleteRenderbuffers(1, &s.depth_buffer);
    if (s.vertex_arrays[0]) glDeleteVertexArrays(2, s.vertex_arrays);
    glUseProgram(0);
    if (s.screen_program) glDeleteProgram(s.screen_program);
    if (s.scene_program) glDeleteProgram(s.scene_program);
    SDL_GL_MakeCurrent(s.window, nullptr);
    SDL_GL_DeleteContext(s.context);
    state_.reset();
    width_ = 0;
    height_ = 0;
}

// The back buffer keeps the size it had at Create; while the window has another size, the
// frame is drawn off the window and stretched onto it at Present.
void Gl_Graphics_Device::Begin_Scene() {
    if (!state_) return;
    State& s = *state_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(s.window, &w, &h);
    const bool off_window = s.frame_buffer && w > 0 && h > 0 && (w != width_ || h != height_);
    if (off_window != s.drawing_off_window) {
        glBindFramebuffer(GL_FRAMEBUFFER, off_window ? s.frame_buffer : 0);
        s.drawing_off_window = off_window;
    }
}

void Gl_Graphics_Device::Clear(bool target, bool depth, std::uint32_t argb, float z) {
    if (!state_) return;
    GLbitfield mask = 0;
    if (target) {
        glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(argb & 0xFF) / 255.0f,
                     static_cast<float>((argb >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        glClearDepth(static_cast<double>(z));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask) glClear(mask);
}

void Gl_Graphics_Device::End_Scene() {}

void Gl_Graphics_Device::Present() {
    if (!state_) return;
    State& s = *state_;
    if (s.drawing_off_window) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(s.window, &w, &h);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.frame_buffer);
    }
    SDL_GL_SwapWindow(s.window);
}

void Gl_Graphics_Device::Set_Transform(Transform_Slot slot, const Matrix4& m) {
    if (!state_) return;
    int i = static_cast<int>(slot);
    state_->transforms[i] = m;
    state_->transform_stale[i] = true;
}

Device_Buffer* Gl_Graphics_Device::Create_Buffer(int vertex_count, Vertex_Format format) {
    if (!state_ || vertex_count <= 0) return nullptr;
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    Drain_Gl_Errors();
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(vertex_count) * static_cast<GLsizeiptr>(Vertex_Size),
                 nullptr, GL_DYNAMIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &name);
        return nullptr;
    }
    auto* buffer = new Gl_Buffer{name, vertex_count, format};
    state_->buffers.insert(buffer);
    return To(buffer);
}

bool Gl_Graphics_Device::Write_Buffer(Device_Buffer* buffer, const void* vertices,
                                      int vertex_count) {
    Gl_Buffer* b = From(buffer);
    if (!state_ || !b || vertex_count < 0 || vertex_count > b->capacity) return false;
    if (vertex_count == 0) return true;
    if (!vertices) return false;
    glBindBuffer(GL_ARRAY_BUFFER, b->name);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(vertex_count) * static_cast<GLsizeiptr>(Vertex_Size),
                    vertices);
    return true;
}

void Gl_Graphics_Device::Release_Buffer(Device_Buffer* buffer) {
    Gl_Buffer* b = From(buffer);
    if (!state_ || !b || state_->buffers.erase(b) == 0) return;
    for (Gl_Buffer*& attached : state_->attached) {
        if (attached == b) attached = nullptr;
    }
    glDeleteBuffers(1, &b->name);
    delete b;
}

Device_Texture* Gl_Graphics_Device::Create_Texture(const std::uint8_t* rgba, int width,
                                                   int height) {
    if (!state_ || !rgba || width <= 0 || height <= 0) return nullptr;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    Drain_Gl_Errors();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    bool ok = glGetError() == GL_NO_ERROR;
    if (ok) {
        // Point sampling from level 0 and repeat wrapping in both directions.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    glBindTexture(GL_TEXTURE_2D, state_->bound_texture);
    if (!ok) {
        glDeleteTextures(1, &name);
        return nullptr;
    }
    auto* texture = new Gl_Texture{name, width, height};
    state_->textures.insert(texture);
    return To(texture);
}

void Gl_Graphics_Device::Release_Texture(Device_Texture* texture) {
    Gl_Texture* t = From(texture);
    if (!state_ || !t || state_->textures.erase(t) == 0) return;
    State& s = *state_;
    if (s.texture == t) s.texture = nullptr;
    if (s.bound_texture == t->name) {
        glBindTexture(GL_TEXTURE_2D, s.white_texture);
        s.bound_texture = s.white_texture;
    }
    glDeleteTextures(1, &t->name);
    delete t;
}

void Gl_Graphics_Device::Texture_Size(const Device_Texture* texture, int* width,
                                      int* height) const {
    const Gl_Texture* t = From(texture);
    if (width) *width = t ? t->width : 0;
    if (height) *height = t ? t->height : 0;
}

void Gl_Graphics_Device::Set_Texture(Device_Texture* texture) {
    if (state_) state_->texture = From(texture);
}

void Gl_Graphics_Device::Draw(Device_Buffer* buffer, Primitive_Kind kind, int first_vertex,
                              int primitive_count) {
    Gl_Buffer* b = From(buffer);
    if (!state_ || !b || primitive_count <= 0 || first_vertex < 0) return;
    const std::int64_t vertices = Vertices_For(kind, primitive_count);
    if (vertices <= 0 || first_vertex + vertices > b->capacity) return;
    State& s = *state_;

    const int format = static_cast<int>(b->format);
    if (s.current_format != format) {
        glUseProgram(format == static_cast<int>(Vertex_Format::Scene) ? s.scene_program
                                                                      : s.screen_program);
        glBindVertexArray(s.vertex_arrays[format]);
        s.current_format = format;
    }
    if (s.attached[format] != b) {
        glBindBuffer(GL_ARRAY_BUFFER, b->name);
        // GL takes each attribute's offset into the bound buffer as a pointer.
        if (b->format == Vertex_Format::Scene) {
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, Vertex_Size, nullptr);
            glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, Vertex_Size,
                                  // NOLINTNEXTLINE(performance-no-int-to-ptr)
                                  reinterpret_cast<const void*>(std::size_t{12}));
        } else {
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, Vertex_Size, nullptr);
        }
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, Vertex_Size,
                              // NOLINTNEXTLINE(performance-no-int-to-ptr)
                              reinterpret_cast<const void*>(std::size_t{16}));
        s.attached[format] = b;
    }
    if (b->format == Vertex_Format::Scene) {
        const GLint locations[3] = {s.world_location, s.view_location, s.projection_location};
        for (int i = 0; i < 3; ++i) {
            if (!s.transform_stale[i]) continue;
            // Row-major floats read as column-major are the transpose, which turns the
            // row-vector matrix into its column-vector form.
            glUniformMatrix4fv(locations[i], 1, GL_FALSE, &s.transforms[i].m[0][0]);
            s.transform_stale[i] = false;
        }
    }
    const GLuint texture = s.texture ? s.texture->name : s.white_texture;
    if (s.bound_texture != texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        s.bound_texture = texture;
    }
    glDrawArrays(Gl_Mode(kind), first_vertex, static_cast<GLsizei>(vertices));
}

std::vector<std::uint32_t> Gl_Graphics_Device::Read_Pixels(int x, int y, int width,
                                                           int height) const {
    std::vector<std::uint32_t> pixels;
    if (!state_ || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > width_ ||
        y + height > height_) {
        return pixels;
    }
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
    glReadBuffer(state_->drawing_off_window ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // GL counts rows from the bottom; BGRA in 8_8_8_8_REV is a packed ARGB word per pixel.
    glReadPixels(x, height_ - y - height, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 rows.data());
    pixels.resize(rows.size());
    for (int row = 0; row < height; ++row) {
        const std::uint32_t* from = rows.data() + static_cast<std::size_t>(height - 1 - row) *
                                                      static_cast<std::size_t>(width);
        std::copy(from, from + width, pixels.begin() + static_cast<std::ptrdiff_t>(row) * width);
    }
    return pixels;
}

}  // namespace Orvane::Platform
