// A window that is never shown: it remembers what it was created with and reports the size
// given to Create as its client size. It never asks to quit on its own; tests can ask.
#pragma once

#include <string>

#include "platform/window_device.h"

namespace Orvane::Platform {

class Null_Window : public Window_Device {
public:
    // True (the size becomes the client size) unless Fail_Create(true) was called; a failed
    // Create leaves the client size 0 x 0.
    bool Create(const char* title, int x, int y, int width, int height) override;
    void Set_Icon(const std::uint8_t* rgba, int width, int height) override;
    // Counts the call; there are no events to handle.
    void Pump_One_Message() override { ++pump_count_; }
    bool Quit_Requested() const override { return quit_requested_; }
    void Client_Size(int* width, int* height) const override;
    // There is no native window.
    void* Native_Handle() const override { return nullptr; }

    // --- for tests ---------------------------------------------------------------------------
    void Request_Quit() { quit_requested_ = true; }
    void Fail_Create(bool fail) { fail_create_ = fail; }
    bool Is_Created() const { return created_; }
    int Create_Count() const { return create_count_; }
    const std::string& Title() const { return title_; }
    int X() const { return x_; }
    int Y() const { return y_; }
    int Pump_Count() const { return pump_count_; }
    int Icon_Width() const { return icon_width_; }
    int Icon_Height() const { return icon_height_; }

private:
    bool fail_create_ = false;
    bool created_ = false;
    bool quit_requested_ = false;
    int create_count_ = 0;
    std::string title_;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    int pump_count_ = 0;
    int icon_width_ = 0, icon_height_ = 0;
};

}  // namespace Orvane::Platform
