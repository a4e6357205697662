// Polled keyboard and mouse over the scripted input device.
#include <gtest/gtest.h>

#include "media/input.h"
#include "media/media_globals.h"
#include "platform/null/scripted_input_device.h"
#include "platform/services.h"

namespace {

using namespace Orvane;

// Installs services that hold nothing but an input pointer to the scripted device. The device is a
// member, so each test gets a new script, and TearDown runs before the member is destroyed, so the
// globals are reset while the device still exists.
class Input_Test : public ::testing::Test {
protected:
    void SetUp() override {
        // Key and wheel readings are global and outlive a test object, so they are cleared here.
        // The reset also uninstalls services, so it has to come before the install.
        Reset_Media_Globals();
        Platform::Services services;
        services.input = &device;
        Platform::Install_Services(services);
    }
    void TearDown() override { Reset_Media_Globals(); }
    // One update of a state that wants input.
    void Poll() {
        Poll_Keyboard();
        Poll_Mouse();
    }
    Platform::Scripted_Input_Device device;
};

TEST_F(Input_Test, Nothing_Is_Down_Before_Start_Up) {
    // The key is held on the device, so a false answer below means that the device was not read,
    // not that the key is up.
    device.Set_Key(Key_Space, true);
    EXPECT_FALSE(Key_Down(Key_Space));
    EXPECT_FALSE(Key_Pressed(Key_Space));
    EXPECT_EQ(Mouse_Wheel(), 0);
    Poll();  // no device opened yet: nothing is read
    EXPECT_FALSE(Key_Down(Key_Space));
    EXPECT_EQ(device.Keyboard_Reads(), 0);
}

// A press is the step from up in the previous reading to down in the current one, while Key_Down
// looks at the current reading alone. The first poll, with C up, supplies that earlier reading.
TEST_F(Input_Test, Held_Key_Is_Pressed_Once_And_Down_Throughout) {
    ASSERT_TRUE(Input_Start_Up(nullptr));
    Poll();
    EXPECT_FALSE(Key_Down(Key_C));

    device.Set_Key(Key_C, true);
    Poll();
    EXPECT_TRUE(Key_Down(Key_C));
    EXPECT_TRUE(Key_Pressed(Key_C));
    for (int update = 0; update < 5; ++update) {
        Poll();
        EXPECT_TRUE(Key_Down(Key_C));
        EXPECT_FALSE(Key_Pressed(Key_C));
    }
    device.Set_Key(Key_C, false);
    Poll();
    EXPECT_FALSE(Key_Down(Key_C));
    EXPECT_FALSE(Key_Pressed(Key_C));

    // Pressed again after a release: one more press.
    device.Set_Key(Key_C, true);
    Poll();
    EXPECT_TRUE(Key_Pressed(Key_C));
    // Two polls in one update hide the press.
    device.Set_Key(Key_V, true);
    // The first poll sees V go down. The second has V down in both readings, so the press is gone
    // before anyone asks for it.
    Poll_Keyboard();
    Poll_Keyboard();
    EXPECT_TRUE(Key_Down(Key_V));
    EXPECT_FALSE(Key_Pressed(Key_V));
}

// Polling sees the state at the moment of the read, not a queue of events: both changes come
// before the poll, which finds the key up.
TEST_F(Input_Test, Press_And_Release_Between_Polls_Is_Not_Seen) {
    ASSERT_TRUE(Input_Start_Up(nullptr));
    device.Set_Key(Key_X, true);
    device.Set_Key(Key_X, false);
    Poll();
    EXPECT_FALSE(Key_Down(Key_X));
    EXPECT_FALSE(Key_Pressed(Key_X));
}

TEST_F(Input_Test, Key_Held_At_Start_Up_Is_Not_A_Press) {
    device.Set_Key(Key_Escape, true);
    ASSERT_TRUE(Input_Start_Up(nullptr));
    // Start-up reads twice so that the previous and the current reading both hold the key. After a
    // single read, Escape would count as newly pressed.
    EXPECT_EQ(device.Keyboard_Reads(), 2);
    EXPECT_TRUE(Key_Down(Key_Escape));
    EXPECT_FALSE(Key_Pressed(Key_Escape));
    Poll();
    EXPECT_FALSE(Key_Pressed(Key_Escape));
}

TEST_F(Input_Test, Wheel_Is_The_Movement_Since_The_Previous_Poll) {
    device.Move_Wheel(360);  // turned before start-up: consumed by its two polls
    ASSERT_TRUE(Input_Start_Up(nullptr));
    EXPECT_EQ(device.Mouse_Reads(), 2);
    EXPECT_EQ(Mouse_Wheel(), 0);

    device.Move_Wheel(120);
    device.Move_Wheel(120);
    Poll();
    // Movements between two polls add up, 120 + 120 = 240, and reading them uses them up, so the
    // next poll gives 0.
    EXPECT_EQ(Mouse_Wheel(), 240);
    Poll();
    EXPECT_EQ(Mouse_Wheel(), 0);
    device.Move_Wheel(-120);
    Poll();
    EXPECT_EQ(Mouse_Wheel(), -120);
}

TEST_F(Input_Test, Lost_Mouse_Is_Taken_Back_And_That_Reading_Is_Zero) {
    ASSERT_TRUE(Input_Start_Up(nullptr));
    device.Move_Wheel(120);
    Poll();
    ASSERT_EQ(Mouse_Wheel(), 120);

    // The 120 turned while the mouse is lost never shows up: the poll that takes the mouse back
    // gives 0, and the next gives exactly -240, not -120.
    device.Lose_Mouse();
    device.Move_Wheel(120);
    Poll();
    EXPECT_EQ(Mouse_Wheel(), 0);
    EXPECT_EQ(device.Reacquire_Count(), 1);
    EXPECT_FALSE(device.Is_Mouse_Lost());

    device.Move_Wheel(-240);
    Poll();
    EXPECT_EQ(Mouse_Wheel(), -240);
}

TEST_F(Input_Test, Missing_Devices_Read_As_Nothing) {
    device.Set_Keyboard_Present(false);
    device.Set_Mouse_Present(false);
    device.Set_Key(Key_Space, true);
    device.Move_Wheel(120);
    EXPECT_TRUE(Input_Start_Up(nullptr));  // still a success
    Poll();
    EXPECT_FALSE(Key_Down(Key_Space));
    EXPECT_FALSE(Key_Pressed(Key_Space));
    EXPECT_EQ(Mouse_Wheel(), 0);
    EXPECT_EQ(device.Keyboard_Reads(), 0);
    EXPECT_EQ(device.Mouse_Reads(), 0);
}

TEST_F(Input_Test, No_Input_Service_Fails_Start_Up) {
    device.Open_Result(false);
    device.Set_Key(Key_Space, true);
    EXPECT_FALSE(Input_Start_Up(nullptr));
    // Polling after a failed start-up is allowed and reads nothing, so the key held on the device
    // still counts as up.
    Poll();
    EXPECT_FALSE(Key_Down(Key_Space));

    Platform::Reset_Services();
    EXPECT_FALSE(Input_Start_Up(nullptr));
}

TEST_F(Input_Test, Shut_Down_Closes_And_Keeps_The_Last_Readings) {
    ASSERT_TRUE(Input_Start_Up(nullptr));
    device.Set_Key(Key_Grave, true);
    device.Move_Wheel(120);
    Poll();
    Input_Shut_Down();
    EXPECT_EQ(device.Close_Count(), 1);
    EXPECT_TRUE(Key_Down(Key_Grave));
    EXPECT_EQ(Mouse_Wheel(), 120);
    // Nothing is read any more.
    const int reads = device.Keyboard_Reads();
    Poll();
    EXPECT_EQ(device.Keyboard_Reads(), reads);
}

// 255 is the last code with an entry. Codes on either side of the table are answered with false
// instead of being used as an index.
TEST_F(Input_Test, Key_Codes_Outside_The_Table_Are_Never_Down) {
    ASSERT_TRUE(Input_Start_Up(nullptr));
    device.Set_Key(255, true);
    Poll();
    EXPECT_TRUE(Key_Pressed(255));
    EXPECT_FALSE(Key_Down(256));
    EXPECT_FALSE(Key_Down(-1));
    EXPECT_FALSE(Key_Pressed(1000));
}

}  // namespace
