// The null back ends: no display, no devices. Used by tests and by the headless program.
#include "platform/backends.h"

#include "platform/null/null_audio_device.h"
#include "platform/null/null_window.h"
#include "platform/null/recording_graphics_device.h"
#include "platform/null/scripted_input_device.h"

namespace Orvane::Platform {

Backends Create_Backends() {
    Backends backends;
    backends.window = std::make_unique<Null_Window>();
    backends.graphics = std::make_unique<Recording_Graphics_Device>();
    backends.input = std::make_unique<Scripted_Input_Device>();
    backends.audio = std::make_unique<Null_Audio_Device>();
    backends.shows_picture = false;
    return backends;
}

}  // namespace Orvane::Platform
