/*
 * Reads a window's pixels back from the X server through the X11 handles SDL gives out, so what is
 * tested is what reached the window and not what was drawn in memory.
 */
#include "window_contents.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/sdl/sdl_window.h"

std::vector<std::uint32_t> Window_Contents(const Orvane::Platform::Sdl_Window& window, int w,
                                           int h) {
    std::vector<std::uint32_t> pixels;
    SDL_SysWMinfo info;
    // SDL checks the version in the struct to learn its layout, so it must be set before the
    // query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.Native_Handle()), &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return pixels;
    }
    // Waits until the server has handled the requests already sent on this connection, so the
    // image includes them.
    XSync(info.info.x11.display, False);
    XImage* image =
        XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                  static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
        }
    }
    XDestroyImage(image);
    return pixels;
}
