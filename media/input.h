// Keyboard and mouse input, read by polling whole device states through the installed input
// device (platform/services.h). The state that wants input polls both devices itself, once per
// update; the queries read only the stored readings and never touch the devices.
// Key codes are the contest's DirectInput codes, 0..255 (Escape 0x01, Space 0x39, ...).
#pragma once

#include <cstdint>

#include "platform/input_device.h"

namespace Orvane {

namespace Platform {
class Window_Device;
}

// Key codes the contest uses.
constexpr int Key_Escape = 0x01;
constexpr int Key_Grave = 0x29;
constexpr int Key_X = 0x2D;
constexpr int Key_C = 0x2E;
constexpr int Key_V = 0x2F;
constexpr int Key_Space = 0x39;

// Process-wide input state. All zero before Input_Start_Up, so every query reports nothing;
// Input_Shut_Down leaves the last readings in place.
struct Input_State {
    Platform::Input_Device* device = nullptr;  // the opened input service, or none
    bool keyboard = false;                     // a keyboard was found at start-up
    bool mouse = false;                        // a mouse was found at start-up
    Platform::Window_Device* window = nullptr;
    std::uint8_t current_keys[256] = {};  // non-zero = down
    std::uint8_t previous_keys[256] = {};
    Platform::Mouse_Reading current_mouse;
};
Input_State& Input_Globals();
// Back to program start (tests); does not close the device.
void Reset_Input_State();

// Opens the installed input device for the window and polls each device found twice, so that
// the current and previous readings both hold the state of start-up. False only when there
// is no input service at all; a missing keyboard or mouse is not a failure.
bool Input_Start_Up(Platform::Window_Device* window);
// Closes the input service; the readings stay as they were.
void Input_Shut_Down();

// Current keys become the previous keys, then the keyboard is read (a missing one reads as
// nothing pressed).
void Poll_Keyboard();
// Reads the mouse when there is one. A lost mouse is taken back at once; that reading is all
// zeros.
void Poll_Mouse();

// Key codes outside 0..255 are never down.
bool Key_Down(int key);
// Down now and up in the previous reading: true for one reading per press when polled once
// per update. A press and release between two polls is not seen.
bool Key_Pressed(int key);
// Wheel movement since the previous mouse reading; > 0 when turned away from the user.
std::int32_t Mouse_Wheel();

}  // namespace Orvane
