// The set of back ends a program links against. Exactly one back-end library
// (platform/null or platform/sdl) defines Create_Backends; CMake chooses which.
#pragma once

#include <memory>

#include "platform/audio_device.h"
#include "platform/graphics_device.h"
#include "platform/input_device.h"
#include "platform/services.h"
#include "platform/window_device.h"

namespace Orvane::Platform {

struct Backends {
    std::unique_ptr<Window_Device> window;
    std::unique_ptr<Graphics_Device> graphics;
    std::unique_ptr<Input_Device> input;
    std::unique_ptr<Audio_Device> audio;
    // False when no one sees the picture (the null back ends): the program then draws nothing
    // and paces itself by the simulation instead of by presentation.
    bool shows_picture = true;

    Services As_Services() const {
        return Services{window.get(), graphics.get(), input.get(), audio.get()};
    }
};

Backends Create_Backends();

}  // namespace Orvane::Platform
