// Keyboard and mouse whose state tests set by hand: keys held or released, wheel and mouse
// movement gathered until the next mouse reading, buttons, and devices that are missing or
// whose input is lost. Headless runs use it untouched: nothing is ever pressed.
#pragma once

#include <cstdint>

#include "platform/input_device.h"

namespace Orvane::Platform {

class Scripted_Input_Device : public Input_Device {
public:
    // Open_Result(false) makes Open fail (no input service at all).
    bool Open(Window_Device* window) override;
    bool Has_Keyboard() const override { return is_open_ && has_keyboard_; }
    bool Has_Mouse() const override { return is_open_ && has_mouse_; }
    // The keys set down; all zeros while the keyboard is missing or lost.
    void Read_Keyboard(std::uint8_t keys[256]) override;
    // While the mouse is lost: Lost, `out` untouched and the gathered movement dropped, until
    // Reacquire_Mouse. Otherwise the movement and wheel gathered since the previous reading
    // (then cleared) and the buttons. A missing mouse reads Ok and all zeros.
    Device_Read Read_Mouse(Mouse_Reading* out) override;
    void Reacquire_Mouse() override;
    void Close() override;

    // --- for tests ---------------------------------------------------------------------------
    void Set_Key(int code, bool down);
    void Release_All_Keys();
    void Move_Wheel(std::int32_t delta) { wheel_ += delta; }
    void Move_Mouse(std::int32_t dx, std::int32_t dy) {
        dx_ += dx;
        dy_ += dy;
    }
    void Set_Button(int button, bool down);
    // Devices present by default; these take effect from the next Open (and for the queries).
    void Set_Keyboard_Present(bool present) { has_keyboard_ = present; }
    void Set_Mouse_Present(bool present) { has_mouse_ = present; }
    void Open_Result(bool result) { open_result_ = result; }
    void Set_Keyboard_Lost(bool lost) { keyboard_lost_ = lost; }
    void Lose_Mouse() { mouse_lost_ = true; }

    bool Is_Open() const { return is_open_; }
    bool Is_Mouse_Lost() const { return mouse_lost_; }
    int Open_Count() const { return open_count_; }
    int Close_Count() const { return close_count_; }
    int Keyboard_Reads() const { return keyboard_reads_; }
    int Mouse_Reads() const { return mouse_reads_; }
    int Reacquire_Count() const { return reacquire_count_; }

private:
    std::uint8_t keys_[256] = {};
    std::uint8_t buttons_[8] = {};
    std::int32_t dx_ = 0, dy_ = 0, wheel_ = 0;
    bool open_result_ = true;
    bool has_keyboard_ = true;
    bool has_mouse_ = true;
    bool keyboard_lost_ = false;
    bool mouse_lost_ = false;
    bool is_open_ = false;
    int open_count_ = 0;
    int close_count_ = 0;
    int keyboard_reads_ = 0;
    int mouse_reads_ = 0;
    int reacquire_count_ = 0;
};

}  // namespace Orvane::Platform
