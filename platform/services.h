// The process-wide platform services: which window, graphics device, input and audio back
// end this process uses. The program installs the SDL back ends at start-up; tests install
// null ones. Nothing here is owned: whoever installs a service keeps it alive.
#pragma once

namespace Orvane::Platform {

class Window_Device;
class Graphics_Device;
class Input_Device;
class Audio_Device;

struct Services {
    Window_Device* window = nullptr;
    Graphics_Device* graphics = nullptr;
    Input_Device* input = nullptr;
    Audio_Device* audio = nullptr;
};

// The installed services (all null until Install).
Services& Current_Services();
void Install_Services(const Services& services);
// Back to all null.
void Reset_Services();

}  // namespace Orvane::Platform
