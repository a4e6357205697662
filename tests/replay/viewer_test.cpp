// The viewer's keys and playback, on the recording device with scripted keys: pause, single
// step, speed, seeking, focus and Escape, and the state each leaves the flight in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "contest/contest_camera.h"
#include "contest/debug_drawing.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "media/input.h"
#include "replay/replay_viewer.h"
#include "replay_fixture.h"
#include "support/temp_dir.h"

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

// The flight marks: each lander's trail, a mark for every step with a contact and one where
// the flight ended, the hardest contact, and the focused lander's readout; seeking back flies
// them again to the same values, and T shows and hides them.
TEST_F(Replay_Viewer_Test, Follows_Trails_Contacts_And_The_Readout) {
    const Replay_File replay = Fly_And_Record(42, 1500);
    GS::Tear_Down_Contest_Scene();
    Replay_Viewer viewer(replay);
    viewer.Enter(&renderer);
    EXPECT_FALSE(viewer.Flight_Marks_Shown()) << "the class starts with the contest's picture";
    Press(viewer, Key_T);
    EXPECT_TRUE(viewer.Flight_Marks_Shown());
    const GS::Contest& contest = GS::Contest_Data();
    ASSERT_EQ(viewer.Tracks().size(), replay.landers.size());
    for (const Lander_Track& track : viewer.Tracks()) EXPECT_EQ(track.trail.size(), 2u);

    // At step 100 the readout is the focused lander's state, in the pilot's frame.
    viewer.Seek(100);
    const GS::Lander_Entry& first = contest.landers[0];
    const auto shown = [](double v) { return std::fabs(v) < 0.005 ? 0.0 : v; };
    const double vx = shown(first.velocity.x);
    const double vy = shown(-static_cast<double>(first.velocity.y));
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "speed %.2f m/s (vx %.2f, vy %.2f, y up)   fuel %.1f %%",
                  std::sqrt(vx * vx + vy * vy), vx, vy, first.fuel);
    EXPECT_EQ(viewer.Readout_Text().rfind(expected, 0), 0u) << viewer.Readout_Text();
    EXPECT_NE(viewer.Readout_Text().find("   flying"), std::string::npos) << viewer.Readout_Text();

    viewer.Seek(replay.map_steps);
    const std::vector<Contact_Mark> contacts = viewer.Contacts();
    for (std::size_t i = 0; i < replay.landers.size(); ++i) {
        const Lander_Record& record = replay.landers[i];
        const Lander_Track& track = viewer.Tracks()[i];
        // The start, every fifth step, and the end.
        const std::size_t points =
            1 + record.steps / Trail_Interval +
            (record.end.state != GS::Flying && record.steps % Trail_Interval);
        EXPECT_EQ(track.trail.size(), 2 * points) << record.file_name;
        EXPECT_EQ(track.state, record.end.state) << record.file_name;
        if (record.end.state == GS::Flying) continue;
        EXPECT_EQ(track.ended_at, record.steps) << record.file_name;
        // The last mark of a lander is where and how its flight ended.
        const Contact_Mark* last = nullptr;
        double hardest = 0.0;
        for (const Contact_Mark& mark : contacts) {
            if (mark.lander != i) continue;
            last = &mark;
            if (mark.speed > hardest) hardest = mark.speed;
        }
        ASSERT_NE(last, nullptr) << record.file_name;
        EXPECT_EQ(last->step, record.steps);
        EXPECT_EQ(last->x, record.end.x);
        EXPECT_EQ(last->y, record.end.y);
        EXPECT_EQ(last->kind,
                  record.end.state == GS::Crashed ? Contact_Kind::Crash : Contact_Kind::Landing);
        // The hardest contact is the step's own record of its fastest single contact: no
        // faster than the step it was in, which may have touched several lines.
        const GS::Contact_Record& record_hardest = contest.landers[i].hardest_contact;
        ASSERT_TRUE(record_hardest.happened) << record.file_name;
        EXPECT_EQ(track.hardest, record_hardest.speed);
        EXPECT_LE(track.hardest, hardest + 1e-6);
        EXPECT_EQ(track.crash.happened, record.end.state == GS::Crashed);
        EXPECT_FALSE(track.left_cave) << record.file_name;
    }
    // Dropstone falls onto the rock and stays there: its readout says when its flight ended
    // and how hard its hardest contact was.
    std::size_t dropstone = 0;
    while (replay.landers[dropstone].file_name != "dropstone.so") ++dropstone;
    const Lander_Record& fallen = replay.landers[dropstone];
    ASSERT_NE(fallen.end.state, GS::Flying);
    EXPECT_GT(viewer.Tracks()[dropstone].hardest, 0.0);
    while (contest.focused_lander != dropstone) Press(viewer, Orvane::Key_Space);
    const Lander_Track& dropped = viewer.Tracks()[dropstone];
    char how[80] = "";
    if (fallen.end.state == GS::Crashed)
        std::snprintf(how, sizeof how, ", %.2f m/s heading %.0f deg",
                      static_cast<double>(dropped.crash.speed),
                      static_cast<double>(dropped.crash.heading));
    char ended[200];
    std::snprintf(ended, sizeof ended, "   %s at %.2f s%s   hardest contact %.2f m/s at %.2f s",
                  fallen.end.state == GS::Crashed ? "crashed" : "landed",
                  fallen.steps * GS::SIM_STEP, how, dropped.hardest,
                  dropped.hardest_step * GS::SIM_STEP);
    EXPECT_NE(viewer.Readout_Text().find(ended), std::string::npos) << viewer.Readout_Text();

    // Seeking back starts the marks again; flying on gives the same ones.
    viewer.Seek(0);
    EXPECT_TRUE(viewer.Contacts().empty());
    viewer.Seek(replay.map_steps);
    ASSERT_EQ(viewer.Contacts().size(), contacts.size());
    for (std::size_t k = 0; k < contacts.size(); ++k) {
        EXPECT_EQ(viewer.Contacts()[k].step, contacts[k].step);
        EXPECT_EQ(viewer.Contacts()[k].speed, contacts[k].speed);
    }
    // A lander out beyond the cave's rock (here put there by hand, as a gap in the rock
    // would let it) is said to have left the cave; back inside, it is not.
    viewer.Seek(100);
    while (contest.focused_lander != 0) Press(viewer, Orvane::Key_Space);
    EXPECT_EQ(viewer.Readout_Text().find("LEFT THE CAVE"), std::string::npos);
    GS::Contest_Data().landers[0].lander->position.x = 18257.0f;
    viewer.Step_Once();
    EXPECT_TRUE(viewer.Tracks()[0].left_cave);
    EXPECT_NE(viewer.Readout_Text().find("   LEFT THE CAVE"), std::string::npos)
        << viewer.Readout_Text();
    viewer.Seek(0);
    EXPECT_FALSE(viewer.Tracks()[0].left_cave);

    Press(viewer, Key_T);
    EXPECT_FALSE(viewer.Flight_Marks_Shown());
    viewer.Exit();
}

// A batch run's replay directory, by seed: a file named by its seed is taken by its name, the
// others by the seed in their header; a seed flown twice gives both, earliest map first.
TEST_F(Replay_Viewer_Test, Finds_The_Replays_Of_A_Seed_By_Name_Or_Header) {
    Temp_Dir dir;
    std::string error;
    Replay_File replay;
    replay.build_id = "b";
    for (const auto& [name, seed] : std::vector<std::pair<std::string, int>>{
             {"map-0000.replay", 42}, {"map-0001.replay", 7}, {"map-0002.replay", 42}}) {
        replay.seed = seed;
        ASSERT_TRUE(Write_Replay_File(dir.File(name), replay, &error)) << error;
    }
    // A named file is not opened: its name is what counts.
    dir.Write("map-0003-seed-9.replay", "not read");
    dir.Write("broken.replay", "QLREPLAY");
    dir.Write("notes.txt", "");

    std::vector<std::string> found;
    ASSERT_TRUE(Find_Replays_Of_Seed(dir.Path(), 42, &found, &error)) << error;
    EXPECT_EQ(found,
              (std::vector<std::string>{dir.File("map-0000.replay"), dir.File("map-0002.replay")}));
    ASSERT_TRUE(Find_Replays_Of_Seed(dir.Path(), 9, &found, &error)) << error;
    EXPECT_EQ(found, (std::vector<std::string>{dir.File("map-0003-seed-9.replay")}));
    ASSERT_TRUE(Find_Replays_Of_Seed(dir.Path(), 7, &found, &error)) << error;
    EXPECT_EQ(found, (std::vector<std::string>{dir.File("map-0001.replay")}));

    EXPECT_FALSE(Find_Replays_Of_Seed(dir.Path(), 99, &found, &error));
    EXPECT_EQ(error, "no replay of seed 99 in " + dir.Path() +
                         " (5 replay files there, 1 of them unreadable)");
    EXPECT_FALSE(Find_Replays_Of_Seed(dir.Path(), -9, &found, &error)) << "not seed 9";
    EXPECT_FALSE(Find_Replays_Of_Seed(dir.File("none"), 42, &found, &error));
    EXPECT_EQ(error, dir.File("none") + ": cannot read the directory");
}

}  // namespace
