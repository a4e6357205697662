// Sound output on SDL2: the default playback device, opened at start-up and closed at
// shut-down. Nothing is ever queued, so it stays silent; it is left paused, so it costs
// nothing while open.
#pragma once

#include <cstdint>

#include "platform/audio_device.h"

namespace Orvane::Platform {

class Sdl_Audio_Device final : public Audio_Device {
public:
    Sdl_Audio_Device() = default;
    ~Sdl_Audio_Device() override;  // Close
    Sdl_Audio_Device(const Sdl_Audio_Device&) = delete;
    Sdl_Audio_Device& operator=(const Sdl_Audio_Device&) = delete;

    // Opens the default playback device (44100 Hz, 16-bit stereo requested; the device may
    // choose otherwise). False, holding nothing, when SDL audio cannot start or there is no
    // playback device. A second call while open does nothing and returns true.
    bool Open(Window_Device* window) override;
    void Close() override;
    bool Is_Open() const { return device_ != 0; }

private:
    std::uint32_t device_ = 0;  // SDL_AudioDeviceID, 0 when closed
};

}  // namespace Orvane::Platform
