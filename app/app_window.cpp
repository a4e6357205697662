/*
 * Keeps one process-wide App_Window_State and drives the installed window device through it.
 * Create records the texts and the device there, the pump forwards to that device, and the
 * device's quit request is latched into the same state.
 */
#include "app/app_window.h"

#include <cstring>
#include <string>

#include "media/skipped_media.h"
#include "platform/image_file.h"
#include "platform/services.h"
#include "platform/window_device.h"

namespace Orvane {

namespace {

App_Window_State state;

// strncpy writes no terminator when the source fills the count, so the last byte is set by hand.
// Null becomes an empty text.
void Copy_Bounded(char (&to)[Window_Text_Capacity], const char* from) {
    std::strncpy(to, from ? from : "", Window_Text_Capacity - 1);
    to[Window_Text_Capacity - 1] = '\0';
}

// The device's own close/quit flag becomes the process-wide one.
void Take_Quit_From(const Platform::Window_Device* device) {
    if (device && device->Quit_Requested()) state.quit_requested = true;
}

}  // namespace

App_Window_State& App_Window_Globals() { return state; }

void Reset_App_Window_State() { state = App_Window_State{}; }

void App_Window::Create(const char* title, int x, int y, int width, int height,
                        const char* icon_file) {
    Copy_Bounded(state.window_name, title);
    Copy_Bounded(state.class_name, state.window_name);
    handle_ = nullptr;
    Platform::Window_Device* device = Platform::Current_Services().window;
    // Stored before the creation attempt, so the pump and the quit check reach the device even
    // when handle_ stays null.
    state.device = device;
    if (!device || !device->Create(state.window_name, x, y, width, height)) return;
    handle_ = device;

    if (!icon_file) return;
    Platform::Rgba_Image icon;
    std::string why;
    if (Platform::Load_Texture_Image(icon_file, &icon, &why))
        device->Set_Icon(icon.pixels.data(), icon.width, icon.height);
    else
        Say_Skipped(icon_file, "window icon skipped: " + why);
}

void App_Window::Pump_One_Message() {
    if (!state.device) return;
    state.device->Pump_One_Message();
    Take_Quit_From(state.device);
}

bool App_Window::Is_Quit_Requested() const {
    // Asked again here, so a quit the device noted outside Pump_One_Message is seen too.
    Take_Quit_From(state.device);
    return state.quit_requested;
}

}  // namespace Orvane
