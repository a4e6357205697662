// Sound output as a platform service. Nothing in the system plays sound; the output is only
// opened at start-up and closed at shut-down. No audio device is not an error.
#pragma once

namespace Orvane::Platform {

class Window_Device;

class Audio_Device {
public:
    virtual ~Audio_Device() = default;
    // Opens the default playback device; false when there is none.
    virtual bool Open(Window_Device* window) = 0;
    virtual void Close() = 0;
};

}  // namespace Orvane::Platform
