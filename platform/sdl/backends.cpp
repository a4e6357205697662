// The program's back ends: an SDL2 window, an OpenGL 3.3 device, SDL keyboard and mouse, and
// SDL audio.
#include "platform/backends.h"

#include "platform/sdl/gl_graphics_device.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_input_device.h"
#include "platform/sdl/sdl_window.h"

namespace Orvane::Platform {

Backends Create_Backends() {
    Backends backends;
    backends.window = std::make_unique<Sdl_Window>();
    backends.graphics = std::make_unique<Gl_Graphics_Device>();
    backends.input = std::make_unique<Sdl_Input_Device>();
    backends.audio = std::make_unique<Sdl_Audio_Device>();
    return backends;
}

}  // namespace Orvane::Platform
