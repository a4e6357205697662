// The application window on SDL2: one OpenGL-capable top-level window, a pump that handles at
// most one SDL event per call, and the quit flag that closing the window sets.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window_device.h"

struct SDL_Window;

namespace Orvane::Platform {

class Sdl_Window final : public Window_Device {
public:
    Sdl_Window() = default;
    // Destroys the window and gives up this window's hold on SDL video.
    ~Sdl_Window() override;
    Sdl_Window(const Sdl_Window&) = delete;
    Sdl_Window& operator=(const Sdl_Window&) = delete;

    // Starts SDL video and shows the window with the framebuffer the graphics device needs
    // (double buffered, 8-bit colour, 16-bit depth). x, y, width and height are the outer
    // rectangle, frame included, where the window system reports its frame; otherwise (no
    // window manager, as under Xvfb) they are the client rectangle. False, with no window and
    // SDL video released again, when SDL video or the window cannot be created, or when SDL
    // found no display and fell back to a driver that shows nothing. A second call
    // while a window exists does nothing and returns true.
    bool Create(const char* title, int x, int y, int width, int height) override;
    const char* Failure_Reason() const override { return failure_.c_str(); }
    // Copies the pixels into the window icon; ignored without a window or with a bad size.
    void Set_Icon(const std::uint8_t* rgba, int width, int height) override;
    // Takes one event off the SDL queue (if any); a quit or window-close event sets the flag.
    void Pump_One_Message() override;
    bool Quit_Requested() const override { return quit_requested_; }
    // The drawable size in pixels (the window size where SDL cannot tell); 0 x 0 without a
    // window.
    void Client_Size(int* width, int* height) const override;
    // The SDL_Window*, or null.
    void* Native_Handle() const override { return window_; }

private:
    SDL_Window* window_ = nullptr;
    std::string failure_;
    bool quit_requested_ = false;
};

}  // namespace Orvane::Platform
