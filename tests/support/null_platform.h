// The null back ends as a test's platform: a window, a recording graphics device and scripted
// input, installed as the process's services. Tests that start a renderer or input on them
// reset the layers (which shuts those down) before the devices go.
#pragma once

#include "platform/null/null_window.h"
#include "platform/null/recording_graphics_device.h"
#include "platform/null/scripted_input_device.h"

namespace Test_Support {

struct Null_Platform {
    // Creates the window at (0, 0) with that size and installs the window and the graphics
    // device, and the input device when asked, as the platform services.
    void Install(int width, int height, bool with_input);

    Orvane::Platform::Null_Window window;
    Orvane::Platform::Recording_Graphics_Device device;
    Orvane::Platform::Scripted_Input_Device input;
};

}  // namespace Test_Support
