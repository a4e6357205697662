// Sound set-up and shut-down over the null audio device.
#include <gtest/gtest.h>

#include "media/media_globals.h"
#include "media/sound.h"
#include "platform/null/null_audio_device.h"
#include "platform/services.h"

namespace {

using namespace Orvane;

// Starts and stops sound against a null audio device owned by the fixture, and checks the shared
// sound state and what the device recorded. Set-up resets the globals and installs the device as
// the audio service before a test calls Sound_Start_Up. The tests mark slots in Sound_Globals() by
// hand to see what each call clears.
class Sound_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Media_Globals();
        Platform::Services services;
        services.audio = &device;
        Platform::Install_Services(services);
    }
    void TearDown() override { Reset_Media_Globals(); }
    Platform::Null_Audio_Device device;
};

TEST_F(Sound_Test, Opens_The_Output_And_Frees_Every_Slot) {
    // Stale marks set before start-up: without them the loops below would pass even if start-up
    // cleared nothing.
    Sound_Globals().buffers[49].in_use = 1;
    Sound_Globals().voices[19].in_use = 1;
    EXPECT_TRUE(Sound_Start_Up(nullptr));
    EXPECT_TRUE(device.Is_Open());
    EXPECT_EQ(Sound_Globals().device, &device);
    for (const Sound_Buffer_Slot& slot : Sound_Globals().buffers) EXPECT_EQ(slot.in_use, 0);
    for (const Sound_Voice_Slot& slot : Sound_Globals().voices) EXPECT_EQ(slot.in_use, 0);

    Sound_Shut_Down();
    EXPECT_FALSE(device.Is_Open());
    EXPECT_EQ(device.Close_Count(), 1);
    EXPECT_EQ(Sound_Globals().device, nullptr);
}

TEST_F(Sound_Test, No_Output_Is_Not_A_Failure) {
    device.Open_Result(false);
    // A device that refuses to open still gives true, but the device pointer stays null, so
    // shut-down makes no close call.
    EXPECT_TRUE(Sound_Start_Up(nullptr));
    EXPECT_EQ(Sound_Globals().device, nullptr);
    Sound_Shut_Down();
    EXPECT_EQ(device.Close_Count(), 0);  // nothing to release

    Platform::Reset_Services();
    EXPECT_TRUE(Sound_Start_Up(nullptr));
    Sound_Shut_Down();
}

TEST_F(Sound_Test, Shut_Down_Releases_What_The_Slots_Hold) {
    ASSERT_TRUE(Sound_Start_Up(nullptr));
    Sound_State& sound = Sound_Globals();
    sound.buffers[3].buffer = new Sound_Buffer;
    sound.buffers[3].buffer->samples.assign(64, 0);
    sound.buffers[3].in_use = 1;
    sound.buffers[7].in_use = 1;  // in use without a buffer: nothing to release
    sound.voices[0].in_use = 1;

    Sound_Shut_Down();  // the sanitizer build catches a buffer left behind
    EXPECT_EQ(sound.buffers[3].buffer, nullptr);
    EXPECT_EQ(sound.buffers[3].in_use, 0);
    // Slot 7 keeps its mark, unlike slot 3 whose buffer was freed.
    EXPECT_EQ(sound.buffers[7].in_use, 1);
    EXPECT_EQ(sound.voices[0].in_use, 0);
    EXPECT_EQ(device.Close_Count(), 1);
}

}  // namespace
