#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/sdl/sdl_subsystems.h"

namespace Orvane::Platform {

namespace {

// SDL falls back to drivers that show nothing (off-screen, dummy) when no display can be
// reached. A window nobody can see is no window, so such a driver counts as "no display",
// unless it was chosen by name (SDL_VIDEODRIVER).
bool Shows_A_Window() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER)) return true;
    for (const char* hidden : {"offscreen", "dummy", "evdev"}) {
        if (SDL_strcasecmp(driver, hidden) == 0) return false;
    }
    return true;
}

}  // namespace

Sdl_Window::~Sdl_Window() {
    if (!window_) return;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    Give_Back_Sdl_Subsystem(SDL_INIT_VIDEO);
}

bool Sdl_Window::Create(const char* title, int x, int y, int width, int height) {
    if (window_) return true;
    failure_.clear();
    if (!Take_Sdl_Subsystem(SDL_INIT_VIDEO)) {
        failure_ = std::string("no video (") + SDL_GetError() + ")";
        return false;
    }
    if (!Shows_A_Window()) {
        failure_ = "no display to show a window on";
        Give_Back_Sdl_Subsystem(SDL_INIT_VIDEO);
        return false;
    }

    // The framebuffer is chosen with the window (the X visual), so the graphics device's needs
    // are set here: double buffering, 8 bits per colour channel, and a 16-bit depth buffer that
    // is cleared but never tested.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);

    // An ordinary top-level window: the user may resize or maximise it (the graphics device
    // then stretches its fixed-size picture over the new client area).
    window_ = SDL_CreateWindow(title ? title : "", x, y, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window_) {
        failure_ = "no window of " + std::to_string(width) + " x " + std::to_string(height) + " (" +
                   SDL_GetError() + ")";
        Give_Back_Sdl_Subsystem(SDL_INIT_VIDEO);
        return false;
    }

    // The pump takes one event per frame. Pointer motion comes faster than that from a fast
    // mouse and would fill the queue until a close event is dropped; nothing reads motion
    // events (the mouse is read as a state), so they are not queued at all.
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);

    // The requested size and position are those of the outer window, frame and caption
    // included. SDL sizes and places the client area, so where the window system reports its
    // frame the client area is shrunk by it and moved inside it. Without a frame (no window
    // manager, or one that does not report it) the requested rectangle is the client area.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        (top > 0 || left > 0 || bottom > 0 || right > 0)) {
        SDL_SetWindowSize(window_, std::max(1, width - left - right),
                          std::max(1, height - top - bottom));
        SDL_SetWindowPosition(window_, x + left, y + top);
    }
    return true;
}

void Sdl_Window::Set_Icon(const std::uint8_t* rgba, int width, int height) {
    if (!window_ || !rgba || width <= 0 || height <= 0) return;
    // SDL only reads the pixels while the icon is set, so the caller's buffer is not kept.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(rgba), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

void Sdl_Window::Pump_One_Message() {
    if (!window_) return;
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return;
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        quit_requested_ = true;
    }
}

void Sdl_Window::Client_Size(int* width, int* height) const {
    int w = 0, h = 0;
    if (window_) {
        SDL_GL_GetDrawableSize(window_, &w, &h);
        if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
    }
    if (width) *width = w;
    if (height) *height = h;
}

}  // namespace Orvane::Platform
