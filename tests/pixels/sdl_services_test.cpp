// The SDL window, keyboard and mouse, and audio on a virtual X display. Keys are pressed
// through the X server itself (xdotool), so the whole road from X to a key code is exercised.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_input_device.h"
#include "platform/sdl/sdl_window.h"

namespace {

using namespace Orvane::Platform;

int Queued_Events(Uint32 type) {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type);
}

void Push(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Pumps until the queue is empty (bounded: X may keep adding a few events of its own).
void Pump_All(Sdl_Window& window) {
    for (int i = 0; i < 1000 && SDL_PollEvent(nullptr) == 1; ++i) window.Pump_One_Message();
}

TEST(Sdl_Window, Shows_A_Window_Of_The_Requested_Client_Size_Without_A_Frame) {
    Sdl_Window window;
    int w = -1, h = -1;
    window.Client_Size(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(window.Native_Handle(), nullptr);

    ASSERT_TRUE(window.Create("Quarn Lander", 100, 100, 320, 200));
    ASSERT_NE(window.Native_Handle(), nullptr);
    // Xvfb runs no window manager, so there is no frame to take off the requested size.
    window.Client_Size(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(window.Native_Handle())),
                 "Quarn Lander");
    const std::uint8_t icon[2 * 2 * 4] = {255, 0, 0,   255, 0,   255, 0,   255,
                                          0,   0, 255, 255, 255, 255, 255, 0};
    window.Set_Icon(icon, 2, 2);
    window.Set_Icon(nullptr, 2, 2);  // ignored
    EXPECT_FALSE(window.Quit_Requested());
}

TEST(Sdl_Window, Handles_One_Event_Per_Pump) {
    Sdl_Window window;
    ASSERT_TRUE(window.Create("pump", 100, 100, 64, 64));
    Pump_All(window);
    const Uint32 user = SDL_RegisterEvents(1);
    for (int i = 0; i < 3; ++i) Push(user);
    ASSERT_EQ(Queued_Events(user), 3);
    window.Pump_One_Message();
    EXPECT_EQ(Queued_Events(user), 2);
    window.Pump_One_Message();
    EXPECT_EQ(Queued_Events(user), 1);
    EXPECT_FALSE(window.Quit_Requested());
    Pump_All(window);
}

TEST(Sdl_Window, Quit_And_Window_Close_Set_The_Quit_Flag_For_Good) {
    {
        Sdl_Window window;
        ASSERT_TRUE(window.Create("quit", 100, 100, 64, 64));
        Pump_All(window);
        Push(SDL_QUIT);
        Pump_All(window);
        EXPECT_TRUE(window.Quit_Requested());
        window.Pump_One_Message();
        EXPECT_TRUE(window.Quit_Requested());
    }
    {
        Sdl_Window window;
        ASSERT_TRUE(window.Create("close", 100, 100, 64, 64));
        Pump_All(window);
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window.Native_Handle()));
        ASSERT_EQ(SDL_PushEvent(&close), 1);
        Pump_All(window);
        EXPECT_TRUE(window.Quit_Requested());
    }
}

TEST(Sdl_Input, Reads_Nothing_When_Not_Open) {
    Sdl_Input_Device input;
    std::uint8_t keys[256];
    keys[0x39] = 1;
    input.Read_Keyboard(keys);
    for (std::uint8_t k : keys) ASSERT_EQ(k, 0);
    Mouse_Reading mouse;
    mouse.wheel = 7;
    EXPECT_EQ(input.Read_Mouse(&mouse), Device_Read::Ok);
    EXPECT_EQ(mouse.wheel, 0);
    EXPECT_EQ(mouse.buttons[0], 0);
    EXPECT_FALSE(input.Has_Keyboard());
    EXPECT_FALSE(input.Has_Mouse());
}

// Wheel events are counted as SDL queues them, whether or not anything takes them off the
// queue, and each reading hands out what came since the previous one.
TEST(Sdl_Input, Gathers_The_Wheel_Between_Two_Readings) {
    Sdl_Window window;
    ASSERT_TRUE(window.Create("wheel", 100, 100, 64, 64));
    Sdl_Input_Device input;
    ASSERT_TRUE(input.Open(&window));
    EXPECT_TRUE(input.Has_Mouse());
    Mouse_Reading mouse;
    input.Read_Mouse(&mouse);

    auto wheel = [](int y, Uint32 direction) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = y;
        event.wheel.direction = direction;
        SDL_PushEvent(&event);
    };
    wheel(1, SDL_MOUSEWHEEL_NORMAL);
    wheel(2, SDL_MOUSEWHEEL_NORMAL);
    input.Read_Mouse(&mouse);
    EXPECT_EQ(mouse.wheel, 3 * 120);  // away from the user
    input.Read_Mouse(&mouse);
    EXPECT_EQ(mouse.wheel, 0);
    wheel(-1, SDL_MOUSEWHEEL_NORMAL);
    wheel(1, SDL_MOUSEWHEEL_FLIPPED);  // natural scrolling: the same hand movement as -1
    input.Read_Mouse(&mouse);
    EXPECT_EQ(mouse.wheel, -2 * 120);

    input.Close();
    wheel(1, SDL_MOUSEWHEEL_NORMAL);
    input.Read_Mouse(&mouse);
    EXPECT_EQ(mouse.wheel, 0);
    Pump_All(window);
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Reads the keyboard until `key` reads as `down` (the X server delivers asynchronously).
bool Wait_For_Key(Sdl_Input_Device& input, int key, bool down) {
    std::uint8_t keys[256];
    for (int i = 0; i < 200; ++i) {
        input.Read_Keyboard(keys);
        if (down ? keys[key] == 0x80 : keys[key] == 0) return true;
        SDL_Delay(10);
    }
    return false;
}

// Real key presses through the X server, read without the window's pump taking any event.
TEST(Sdl_Input, Maps_The_Contest_Keys_From_The_Keyboard_State) {
    if (!Shell("command -v xdotool >/dev/null 2>&1")) GTEST_SKIP() << "xdotool is not installed";
    Sdl_Window window;
    ASSERT_TRUE(window.Create("keys", 100, 100, 64, 64));
    SDL_Window* sdl_window = static_cast<SDL_Window*>(window.Native_Handle());
    SDL_RaiseWindow(sdl_window);
    SDL_SetWindowInputFocus(sdl_window);
    Sdl_Input_Device input;
    ASSERT_TRUE(input.Open(&window));
    EXPECT_TRUE(input.Has_Keyboard());

    struct Case {
        int code;
        const char* x_name;
    };
    const Case cases[] = {
        {0x01, "Escape"}, {0x39, "space"}, {0x2E, "c"},      {0x2D, "x"},
        {0x2F, "v"},      {0x29, "grave"}, {0x1C, "Return"}, {0x9C, "KP_Enter"},
        {0xC8, "Up"},     {0xCB, "Left"},  {0x0B, "0"},      {0x3B, "F1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x_name);
        std::uint8_t keys[256];
        ASSERT_TRUE(Shell(std::string("xdotool keydown ") + c.x_name));
        EXPECT_TRUE(Wait_For_Key(input, c.code, true));
        input.Read_Keyboard(keys);
        int held = 0;
        for (std::uint8_t k : keys) held += k != 0;
        EXPECT_EQ(held, 1) << "only the one key reads as held";
        ASSERT_TRUE(Shell(std::string("xdotool keyup ") + c.x_name));
        EXPECT_TRUE(Wait_For_Key(input, c.code, false));
    }
    EXPECT_EQ(Sdl_Input_Device::Scancode_For(0x00), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(Sdl_Input_Device::Scancode_For(256), SDL_SCANCODE_UNKNOWN);
    Pump_All(window);
}

// Pointer movement and buttons come from the mouse state, although the window never queues
// motion events; the wheel comes from the X server's wheel buttons.
TEST(Sdl_Input, Reads_Mouse_Movement_Buttons_And_Wheel_From_The_X_Server) {
    if (!Shell("command -v xdotool >/dev/null 2>&1")) GTEST_SKIP() << "xdotool is not installed";
    Sdl_Window window;
    ASSERT_TRUE(window.Create("mouse", 100, 100, 200, 200));
    Sdl_Input_Device input;
    ASSERT_TRUE(input.Open(&window));
    ASSERT_TRUE(Shell("xdotool mousemove 150 150"));  // inside the window
    Mouse_Reading mouse;
    for (int i = 0; i < 20; ++i) {
        SDL_Delay(10);
        input.Read_Mouse(&mouse);
    }
    ASSERT_TRUE(Shell("xdotool mousemove_relative -- 10 -5"));
    std::int32_t dx = 0, dy = 0;
    for (int i = 0; i < 100 && (dx != 10 || dy != -5); ++i) {
        SDL_Delay(10);
        input.Read_Mouse(&mouse);
        dx += mouse.dx;
        dy += mouse.dy;
    }
    EXPECT_EQ(dx, 10);
    EXPECT_EQ(dy, -5);
    EXPECT_EQ(Queued_Events(SDL_MOUSEMOTION), 0);

    ASSERT_TRUE(Shell("xdotool mousedown 3"));  // the right button
    bool held = false;
    for (int i = 0; i < 100 && !held; ++i) {
        SDL_Delay(10);
        input.Read_Mouse(&mouse);
        held = mouse.buttons[1] == 0x80;
    }
    EXPECT_TRUE(held);
    EXPECT_EQ(mouse.buttons[0], 0);
    ASSERT_TRUE(Shell("xdotool mouseup 3"));

    // Wheel up (X button 4) turns the wheel away from the user.
    ASSERT_TRUE(Shell("xdotool click 4"));
    std::int32_t wheel = 0;
    for (int i = 0; i < 100 && wheel == 0; ++i) {
        SDL_Delay(10);
        input.Read_Mouse(&mouse);
        wheel += mouse.wheel;
    }
    EXPECT_EQ(wheel, 120);
    Pump_All(window);
}

// The dummy driver stands in for a playback device; an unknown driver is "no device".
TEST(Sdl_Audio, Opens_The_Playback_Device_And_Reports_None_Without_Error) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        Sdl_Audio_Device audio;
        EXPECT_TRUE(audio.Open(nullptr));
        EXPECT_TRUE(audio.Is_Open());
        EXPECT_TRUE(audio.Open(nullptr));
        audio.Close();
        EXPECT_FALSE(audio.Is_Open());
        audio.Close();
    }
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        Sdl_Audio_Device audio;
        EXPECT_FALSE(audio.Open(nullptr));
        EXPECT_FALSE(audio.Is_Open());
    }
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
