// The viewer's keys and playback, on the recording device with scripted keys: pause, single
// step, speed, seeking, focus and Escape, and the state each leaves the flight in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contest/contest_camera.h"
#include "contest/debug_drawing.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "media/input.h"
#include "replay/replay_viewer.h"
#include "replay_fixture.h"

namespace {

using namespace Replay;
namespace GS = Game_State;

class Replay_Viewer_Test : public Replay_Test::Replay_Fixture {
protected:
    // Down in one frame, up in the next: one press.
    void Press(Replay_Viewer& viewer, int key) {
        input.Set_Key(key, true);
        viewer.Update(0.0);
        input.Set_Key(key, false);
        viewer.Update(0.0);
    }
};

TEST_F(Replay_Viewer_Test, Keys_Pause_Step_Change_Speed_Seek_And_Focus) {
    const Replay_File replay = Fly_And_Record(42, 1500);
    GS::Tear_Down_Contest_Scene();  // the viewer sets up its own
    Replay_Viewer viewer(replay);
    viewer.Enter(&renderer);
    EXPECT_EQ(viewer.Current_Step(), 0u);
    EXPECT_EQ(viewer.Speed(), 1.0);

    // Playing at x1: 0.1 s of frames is 10 steps; a frame over 0.5 s counts 0.5 s.
    viewer.Update(0.1);
    EXPECT_EQ(viewer.Current_Step(), 10u);
    viewer.Update(3.0);
    EXPECT_EQ(viewer.Current_Step(), 60u);
    EXPECT_EQ(viewer.Status_Text(), "0.60 s / 15.00 s   x1   map 0, seed 42");

    Press(viewer, Key_P);
    EXPECT_TRUE(viewer.Paused());
    viewer.Update(0.2);
    EXPECT_EQ(viewer.Current_Step(), 60u) << "paused";
    Press(viewer, Key_Period);
    EXPECT_EQ(viewer.Current_Step(), 61u);
    EXPECT_TRUE(viewer.Paused());
    Press(viewer, Key_P);
    EXPECT_FALSE(viewer.Paused());

    // Speed: doubles up to x16 and halves down to x1/4, keypad keys too.
    for (int i = 0; i < 5; ++i) Press(viewer, i % 2 ? Key_Equals : Key_Keypad_Plus);
    EXPECT_EQ(viewer.Speed(), 16.0);
    viewer.Update(0.1);
    EXPECT_EQ(viewer.Current_Step(), 221u) << "160 steps for 0.1 s at x16";
    for (int i = 0; i < 8; ++i) Press(viewer, i % 2 ? Key_Minus : Key_Keypad_Minus);
    EXPECT_EQ(viewer.Speed(), 0.25);
    Press(viewer, Key_P);

    // Seeking: one second on and back, never before the start or past the end.
    Press(viewer, Key_Right);
    EXPECT_EQ(viewer.Current_Step(), 321u);
    Press(viewer, Key_Left);
    Press(viewer, Key_Left);
    EXPECT_EQ(viewer.Current_Step(), 121u);
    Press(viewer, Key_Left);
    Press(viewer, Key_Left);
    EXPECT_EQ(viewer.Current_Step(), 0u);
    Press(viewer, Key_End);
    EXPECT_EQ(viewer.Current_Step(), replay.map_steps);
    Press(viewer, Key_Right);
    EXPECT_EQ(viewer.Current_Step(), replay.map_steps);
    EXPECT_NE(viewer.Status_Text().find("15.00 s / 15.00 s   x1/4   paused   end"),
              std::string::npos);

    // At the end every lander stands where its recorded flight ended.
    const GS::Contest& contest = GS::Contest_Data();
    ASSERT_EQ(contest.landers.size(), replay.landers.size());
    for (std::size_t i = 0; i < contest.landers.size(); ++i) {
        EXPECT_EQ(contest.landers[i].lander->position.x, replay.landers[i].end.x) << i;
        EXPECT_EQ(contest.landers[i].lander->position.y, replay.landers[i].end.y) << i;
    }

    // Space hands the focus (camera and name label) to the next lander, keeping it when
    // seeking back; Home goes to the first step.
    Press(viewer, Orvane::Key_Space);
    EXPECT_EQ(contest.focused_lander, 1u);
    Press(viewer, Key_Home);
    EXPECT_EQ(viewer.Current_Step(), 0u);
    EXPECT_EQ(contest.focused_lander, 1u);
    EXPECT_STREQ(GS::HUD().Name_Label.Get_Text(), "Dropstone");
    Press(viewer, Orvane::Key_Space);
    Press(viewer, Orvane::Key_Space);
    EXPECT_EQ(contest.focused_lander, 0u);

    EXPECT_FALSE(viewer.finished);
    input.Set_Key(Orvane::Key_Escape, true);
    viewer.Update(0.0);
    EXPECT_TRUE(viewer.finished);
    viewer.Exit();
}

}  // namespace
