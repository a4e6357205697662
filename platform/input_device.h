// Keyboard and mouse as a platform service, read by polling whole device states.
// Key codes are the contest's DirectInput codes (0..255: Escape 0x01, Space 0x39, ...);
// each back end maps them to its own keys.
// Back ends: platform/null (scriptable, for tests), platform/sdl (SDL keyboard state and
// wheel events gathered between two readings).
#pragma once

#include <cstdint>

namespace Orvane::Platform {

class Window_Device;

struct Mouse_Reading {
    std::int32_t dx = 0, dy = 0;
    std::int32_t wheel = 0;  // movement since the previous reading, > 0 away from the user
    std::uint8_t buttons[8] = {};
};

enum class Device_Read { Ok, Lost };

class Input_Device {
public:
    virtual ~Input_Device() = default;

    // Opens the input service for the window. False when there is no input service at all.
    virtual bool Open(Window_Device* window) = 0;
    virtual bool Has_Keyboard() const = 0;
    virtual bool Has_Mouse() const = 0;
    // Fills 256 bytes indexed by key code, non-zero = down. A missing or lost keyboard reads
    // as nothing pressed. Must not depend on which window events were pumped.
    virtual void Read_Keyboard(std::uint8_t keys[256]) = 0;
    // Fills the mouse reading (movement since the previous reading).
    virtual Device_Read Read_Mouse(Mouse_Reading* out) = 0;
    // Takes the mouse back after a lost reading.
    virtual void Reacquire_Mouse() = 0;
    virtual void Close() = 0;
};

}  // namespace Orvane::Platform
