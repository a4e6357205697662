// The application window as a platform service: one top-level window with a title, an
// icon, a message pump that handles at most one event per call, and a quit flag.
// Back ends: platform/null (never asks to quit), platform/sdl (an SDL2 window).
#pragma once

#include <cstdint>

namespace Orvane::Platform {

class Window_Device {
public:
    virtual ~Window_Device() = default;

    // Creates and shows the window at (x, y) with the given size. False when no window can be
    // made; the caller goes on regardless (the graphics device then fails on its own).
    virtual bool Create(const char* title, int x, int y, int width, int height) = 0;
    // After a failed Create: why, in a few words ("" when nothing failed).
    virtual const char* Failure_Reason() const { return ""; }
    // Sets the window icon from RGBA8 pixels; ignored where there is no window.
    virtual void Set_Icon(const std::uint8_t* rgba, int width, int height) = 0;
    // Handles at most one pending event. Closing the window sets the quit flag.
    virtual void Pump_One_Message() = 0;
    // Goes from false to true once and never back.
    virtual bool Quit_Requested() const = 0;
    // The drawable (client) area in pixels; 0 x 0 without a window.
    virtual void Client_Size(int* width, int* height) const = 0;
    // The back end's own window object (an SDL_Window*), or null.
    virtual void* Native_Handle() const = 0;
};

}  // namespace Orvane::Platform
