/*
 * Holds one process-wide input record that polling fills from the installed input device and that
 * the key and wheel queries read back. Start-up has to open the device before a poll can bring in
 * anything new. Key presses come from comparing two stored key arrays, so how often the keyboard
 * is polled decides what counts as a press.
 */
#include "media/input.h"

#include <cstring>

#include "platform/services.h"

namespace Orvane {

namespace {

Input_State input;

bool In_Range(int key) { return key >= 0 && key < 256; }

}  // namespace

Input_State& Input_Globals() { return input; }

void Reset_Input_State() { input = Input_State{}; }

bool Input_Start_Up(Platform::Window_Device* window) {
    input.keyboard = false;
    input.mouse = false;
    input.window = window;
    input.device = nullptr;

    Platform::Input_Device* device = Platform::Current_Services().input;
    if (!device || !device->Open(window)) return false;
    input.device = device;

    if (device->Has_Keyboard()) {
        input.keyboard = true;
        Poll_Keyboard();
        // The second poll copies the first reading into the previous keys, so a key already held
        // at start-up does not register as a press.
        Poll_Keyboard();
    }
    if (device->Has_Mouse()) {
        input.mouse = true;
        Poll_Mouse();
        Poll_Mouse();
    }
    return true;
}

void Input_Shut_Down() {
    input.mouse = false;
    input.keyboard = false;
    if (input.device) input.device->Close();
    input.device = nullptr;
}

void Poll_Keyboard() {
    std::memcpy(input.previous_keys, input.current_keys, sizeof input.current_keys);
    if (input.keyboard && input.device) input.device->Read_Keyboard(input.current_keys);
}

void Poll_Mouse() {
    if (!input.mouse || !input.device) return;
    // Cleared before the read, so a lost mouse does not leave the old wheel movement to be
    // reported again.
    input.current_mouse = Platform::Mouse_Reading{};
    Platform::Mouse_Reading reading;
    if (input.device->Read_Mouse(&reading) == Platform::Device_Read::Lost) {
        input.device->Reacquire_Mouse();
        return;
    }
    input.current_mouse = reading;
}

bool Key_Down(int key) { return In_Range(key) && input.current_keys[key] != 0; }

bool Key_Pressed(int key) {
    return In_Range(key) && input.current_keys[key] != 0 && input.previous_keys[key] == 0;
}

std::int32_t Mouse_Wheel() { return input.current_mouse.wheel; }

}  // namespace Orvane
