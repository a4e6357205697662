// The application window: the program's one top-level window over the installed window device
// (platform/services.h), its message pump (one message per call) and the process-wide quit
// flag that ends the main loop. The wrapper never destroys the window.
#pragma once

namespace Orvane {

namespace Platform {
class Window_Device;
}

constexpr int Window_Text_Capacity = 100;  // title and class name, bytes
constexpr const char* Window_Icon_File = "gfx/icon.png";

// Process-wide window data (one window per process).
struct App_Window_State {
    bool quit_requested = false;  // false to true once, never back
    char class_name[Window_Text_Capacity] = {};
    char window_name[Window_Text_Capacity] = {};
    Platform::Window_Device* device = nullptr;  // the device Create used; pumped from then on
};
App_Window_State& App_Window_Globals();
// Back to program start (tests).
void Reset_App_Window_State();

class App_Window {
public:
    // Creates and shows the window through the installed window device: the title (cut to 99
    // characters) becomes the window and class name, (x, y) the position and width x height
    // the size. The icon comes from `icon_file`; a missing or unreadable one leaves the
    // default icon and is named once on stderr (media/skipped_media.h). On failure (or with no
    // device installed) the handle stays null and nothing is reported.
    void Create(const char* title, int x, int y, int width, int height,
                const char* icon_file = Window_Icon_File);
    // Handles at most one pending message; closing the window sets the quit flag.
    void Pump_One_Message();
    // The process-wide quit flag.
    bool Is_Quit_Requested() const;
    // The window for the renderer, input and sound; null until Create succeeded.
    Platform::Window_Device* Handle() const { return handle_; }

private:
    Platform::Window_Device* handle_ = nullptr;
};

}  // namespace Orvane
