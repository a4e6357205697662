/*
 * Answers input polls from state set by hand: keys and buttons hold until changed, while mouse and
 * wheel movement adds up and is used up by the next mouse reading.
 */
#include "platform/null/scripted_input_device.h"

#include <cstring>

namespace Orvane::Platform {

bool Scripted_Input_Device::Open(Window_Device*) {
    ++open_count_;
    is_open_ = open_result_;
    return is_open_;
}

void Scripted_Input_Device::Read_Keyboard(std::uint8_t keys[256]) {
    ++keyboard_reads_;
    // The size comes from the member array, since the parameter is only a pointer; the caller must
    // provide all 256 bytes.
    if (Has_Keyboard() && !keyboard_lost_)
        std::memcpy(keys, keys_, sizeof keys_);
    else
        std::memset(keys, 0, sizeof keys_);
}

// A null `out` is accepted, and the call still counts and clears the gathered movement.
Device_Read Scripted_Input_Device::Read_Mouse(Mouse_Reading* out) {
    ++mouse_reads_;
    if (mouse_lost_) {
        dx_ = dy_ = wheel_ = 0;
        return Device_Read::Lost;
    }
    Mouse_Reading reading;
    if (Has_Mouse()) {
        reading.dx = dx_;
        reading.dy = dy_;
        reading.wheel = wheel_;
        std::memcpy(reading.buttons, buttons_, sizeof buttons_);
    }
    dx_ = dy_ = wheel_ = 0;
    if (out) *out = reading;
    return Device_Read::Ok;
}

void Scripted_Input_Device::Reacquire_Mouse() {
    ++reacquire_count_;
    mouse_lost_ = false;
}

void Scripted_Input_Device::Close() {
    ++close_count_;
    is_open_ = false;
}

void Scripted_Input_Device::Set_Key(int code, bool down) {
    // Codes outside the array are ignored.
    if (code < 0 || code > 255) return;
    keys_[code] = down ? 0x80 : 0;
}

void Scripted_Input_Device::Release_All_Keys() { std::memset(keys_, 0, sizeof keys_); }

void Scripted_Input_Device::Set_Button(int button, bool down) {
    if (button < 0 || button > 7) return;
    buttons_[button] = down ? 0x80 : 0;
}

}  // namespace Orvane::Platform
