// Keyboard and mouse on SDL2. The keyboard is SDL's key state, read after pumping the SDL
// event queue, so a reading does not depend on which events the window's pump has handled;
// the contest's key codes are mapped to SDL scancodes. Wheel movement is gathered from the
// wheel events as SDL queues them (an event watch) and handed out by the next mouse reading.
// SDL only sees keys while one of its windows has the keyboard focus.
#pragma once

#include <cstdint>

#include "platform/input_device.h"

union SDL_Event;

namespace Orvane::Platform {

class Sdl_Input_Device final : public Input_Device {
public:
    Sdl_Input_Device() = default;
    ~Sdl_Input_Device() override;  // Close
    Sdl_Input_Device(const Sdl_Input_Device&) = delete;
    Sdl_Input_Device& operator=(const Sdl_Input_Device&) = delete;

    // Takes SDL video (keyboard and mouse come with it); false, with no keyboard and no
    // mouse, when SDL video cannot start. The window is not needed: SDL reads the keys of
    // its own windows. A second call while open does nothing and returns true.
    bool Open(Window_Device* window) override;
    bool Has_Keyboard() const override { return open_; }
    bool Has_Mouse() const override { return open_; }
    // 0x80 for each key held, 0 otherwise; all 0 when not open. Codes SDL has no key for
    // always read 0.
    void Read_Keyboard(std::uint8_t keys[256]) override;
    // Relative movement and wheel since the previous reading, in the units of the original
    // platform: pixels, and 120 per wheel notch (positive away from the user); buttons 0x80
    // when held (left, right, middle, then the two side buttons). All 0 when not open. Never
    // lost.
    Device_Read Read_Mouse(Mouse_Reading* out) override;
    void Reacquire_Mouse() override {}
    void Close() override;

    // The SDL scancode of a key code (SDL_SCANCODE_UNKNOWN, 0, where SDL has no such key).
    static int Scancode_For(int key_code);

private:
    static int Watch_Wheel(void* self, ::SDL_Event* event);

    bool open_ = false;
    std::int32_t wheel_ = 0;  // gathered since the last mouse reading
};

}  // namespace Orvane::Platform
