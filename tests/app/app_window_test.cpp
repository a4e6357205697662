// The application window over the installed window device.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/app_globals.h"
#include "app/app_window.h"
#include "platform/null/null_window.h"
#include "platform/services.h"
#include "support/temp_dir.h"

namespace {

using namespace Orvane;

// Checks what an App_Window hands to the installed window device and what it reports back through
// its handle, its quit flag and the process-wide window globals. The fixture installs a
// Null_Window as that device, so a test calls Create or Pump_One_Message and then reads the title,
// position, size, icon or pump count back from the device. Names and quit flag live in globals
// shared by all wrappers, so they are reset before and after each test to keep one test's quit
// from showing in the next.
class App_Window_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_App_Globals();
        Platform::Services services;
        // The services hold the address, not a copy: the creation test expects the window's handle
        // to be this very object.
        services.window = &device;
        Platform::Install_Services(services);
    }
    void TearDown() override { Reset_App_Globals(); }
    Platform::Null_Window device;
};

TEST_F(App_Window_Test, Creates_The_Window_With_Title_Position_And_Size) {
    char title[Title_Capacity];
    Load_Title(title);
    App_Window window;
    EXPECT_EQ(window.Handle(), nullptr);
    window.Create(title, 100, 100, 1280, 800, nullptr);

    EXPECT_EQ(window.Handle(), &device);
    EXPECT_EQ(device.Title(), "Quarn Lander");
    EXPECT_EQ(device.X(), 100);
    EXPECT_EQ(device.Y(), 100);
    int w = 0, h = 0;
    device.Client_Size(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    EXPECT_STREQ(App_Window_Globals().window_name, "Quarn Lander");
    EXPECT_STREQ(App_Window_Globals().class_name, "Quarn Lander");
}

TEST_F(App_Window_Test, Long_Titles_Are_Cut_To_The_Buffer) {
    const std::string long_title(150, 't');
    App_Window window;
    window.Create(long_title.c_str(), 0, 0, 640, 480, nullptr);
    // Of 150 characters 99 remain, which with the terminating zero fill 100 bytes; the device and
    // the stored class name must be cut alike.
    EXPECT_EQ(device.Title(), std::string(99, 't'));
    EXPECT_EQ(std::string(App_Window_Globals().class_name), std::string(99, 't'));
}

TEST_F(App_Window_Test, Failed_Creation_Leaves_A_Null_Handle) {
    // Has to come before Create, which is the call it makes fail.
    device.Fail_Create(true);
    App_Window window;
    window.Create("Quarn Lander", 100, 100, 1280, 800, nullptr);
    EXPECT_EQ(window.Handle(), nullptr);
    // The pump still runs, as the platform's message queue does without a window.
    window.Pump_One_Message();
    EXPECT_EQ(device.Pump_Count(), 1);
    EXPECT_FALSE(window.Is_Quit_Requested());

    Platform::Reset_Services();
    App_Window without_device;
    without_device.Create("Quarn Lander", 100, 100, 1280, 800, nullptr);
    EXPECT_EQ(without_device.Handle(), nullptr);
    // With no device there is no pump count to compare, so the check is that the call returns at
    // all.
    without_device.Pump_One_Message();
}

TEST_F(App_Window_Test, Pumps_One_Message_Per_Call_And_Keeps_The_Quit_Flag) {
    App_Window window;
    window.Create("Quarn Lander", 100, 100, 1280, 800, nullptr);
    window.Pump_One_Message();
    window.Pump_One_Message();
    EXPECT_EQ(device.Pump_Count(), 2);
    EXPECT_FALSE(window.Is_Quit_Requested());

    device.Request_Quit();  // the user closed the window
    window.Pump_One_Message();
    EXPECT_TRUE(window.Is_Quit_Requested());
    EXPECT_TRUE(App_Window_Globals().quit_requested);
    // The flag is process-wide: another wrapper sees it too.
    App_Window other;
    EXPECT_TRUE(other.Is_Quit_Requested());
}

TEST_F(App_Window_Test, Icon_Comes_From_The_Image_File) {
    Temp_Dir dir;
    const std::string icon = dir.File("icon.png");
    // 48 x 48 pixels of four bytes; 48 is no power of two, so the rounding up to 64 shows in the
    // device's icon size.
    std::vector<unsigned char> pixels(48 * 48 * 4, 200);
    stbi_write_png(icon.c_str(), 48, 48, 4, pixels.data(), 48 * 4);

    App_Window window;
    window.Create("Quarn Lander", 100, 100, 1280, 800, icon.c_str());
    EXPECT_EQ(device.Icon_Width(), 64);  // textures images come in power-of-two sides
    EXPECT_EQ(device.Icon_Height(), 64);

    // A second device starts without an icon, whereas the first still holds the 64 x 64 one and
    // could not show that nothing was set.
    Platform::Null_Window second;
    Platform::Services services;
    services.window = &second;
    Platform::Install_Services(services);
    // A missing icon file must not fail the creation: the handle is set and the icon width stays
    // 0.
    window.Create("Quarn Lander", 100, 100, 1280, 800, dir.File("missing.png").c_str());
    EXPECT_NE(window.Handle(), nullptr);
    EXPECT_EQ(second.Icon_Width(), 0);
}

}  // namespace
