/*
 * Keeps what Create and Set_Icon are given in plain fields and answers size queries from them,
 * with no window system behind it.
 */
#include "platform/null/null_window.h"

namespace Orvane::Platform {

bool Null_Window::Create(const char* title, int x, int y, int width, int height) {
    ++create_count_;
    if (fail_create_) return false;
    title_ = title ? title : "";
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    created_ = true;
    return true;
}

void Null_Window::Set_Icon(const std::uint8_t* rgba, int width, int height) {
    if (!created_ || !rgba) return;
    icon_width_ = width;
    icon_height_ = height;
}

// Either pointer may be null when only one side is wanted.
void Null_Window::Client_Size(int* width, int* height) const {
    if (width) *width = created_ ? width_ : 0;
    if (height) *height = created_ ? height_ : 0;
}

}  // namespace Orvane::Platform
