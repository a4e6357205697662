/*
 * Copies a window's pixels out of the X server and works on that copy alone afterwards.
 * Read_Window opens and closes its own display connection on each call; the measures and the PNG
 * writer need no display and expect a picture whose pixel count is width times height. A failed
 * reading yields the empty picture, for which the measures return 0 and Write_Png returns false.
 */
#include "support/window_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb_image_write.h>

#include <cstdlib>

namespace E2E {

namespace {

// A window that goes away between two requests is an X error; the default handler would end
// the test program, so errors only make the reading fail.
int Ignore_X_Error(Display*, XErrorEvent*) { return 0; }

// The channels are signed, so that the differences taken below can go negative instead of
// wrapping.
int Red(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(std::uint32_t p) { return static_cast<int>(p & 0xFF); }

}  // namespace

Picture Read_Window(unsigned long window) {
    Picture picture;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return picture;
    // The handler is one per process, so the previous one is kept and put back before returning.
    XErrorHandler previous = XSetErrorHandler(&Ignore_X_Error);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.width > 0 &&
        attributes.height > 0) {
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image) {
            picture.width = attributes.width;
            picture.height = attributes.height;
            picture.pixels.reserve(static_cast<std::size_t>(picture.width) *
                                   static_cast<std::size_t>(picture.height));
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) &
                                             0xFFFFFFu);
                }
            }
            XDestroyImage(image);
        }
    }
    // Waits until the server has handled every request, so late errors still meet the ignoring
    // handler and not the restored one.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return picture;
}

int Blue_Tint_Near_Centre(const Picture& picture, int side) {
    // Negative when the square is larger than the picture: width 10 and side 30 give x0 = -10, and
    // the loop covers columns 0 to 9.
    const int x0 = (picture.width - side) / 2, y0 = (picture.height - side) / 2;
    int count = 0;
    for (int y = y0 < 0 ? 0 : y0; y < y0 + side && y < picture.height; ++y) {
        for (int x = x0 < 0 ? 0 : x0; x < x0 + side && x < picture.width; ++x) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            if (Blue(p) >= Red(p) + 50 && Blue(p) >= Green(p) + 50) ++count;
        }
    }
    return count;
}

double Detail(const Picture& picture) {
    // A single column has no neighbours, and the divisor below would be 0.
    if (picture.width < 2) return 0;
    double sum = 0;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* row = &picture.pixels[static_cast<std::size_t>(y) * picture.width];
        for (int x = 0; x + 1 < picture.width; ++x) {
            sum += std::abs(Red(row[x]) - Red(row[x + 1])) +
                   std::abs(Green(row[x]) - Green(row[x + 1])) +
                   std::abs(Blue(row[x]) - Blue(row[x + 1]));
        }
    }
    // Averages over width - 1 pairs a row: black, white, black gives (765 + 765) / 2 = 765, the
    // highest possible value.
    return sum / (static_cast<double>(picture.width - 1) * picture.height);
}

double Brightness(const Picture& picture) {
    if (picture.Empty()) return 0;
    double sum = 0;
    for (std::uint32_t p : picture.pixels) sum += Red(p) + Green(p) + Blue(p);
    return sum / (3.0 * static_cast<double>(picture.pixels.size()));
}

bool Write_Png(const Picture& picture, const std::string& path) {
    if (picture.Empty()) return false;
    std::vector<unsigned char> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (std::uint32_t p : picture.pixels) {
        rgb.push_back(static_cast<unsigned char>(Red(p)));
        rgb.push_back(static_cast<unsigned char>(Green(p)));
        rgb.push_back(static_cast<unsigned char>(Blue(p)));
    }
    // Rows are packed without padding, hence the stride of three bytes a pixel; stbi_write_png
    // returns 0 on failure.
    return stbi_write_png(path.c_str(), picture.width, picture.height, 3, rgb.data(),
                          picture.width * 3) != 0;
}

}  // namespace E2E
