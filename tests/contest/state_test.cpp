// The contest state: the map schedule from map_list.txt, whole contests run frame by frame
// (the report's bytes, the end-of-map countdown on the limited frame time, the skip and
// Escape keys, focus, camera and zoom keys), the landers' reset at every map start, and
// balanced texture and animation references over many maps.
#include <algorithm>
#include <ctime>
#include <string>

#include "contest_fixture.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "platform/random.h"

namespace {

using Game_State::Contest_Data;
using Game_State::Map_Schedule;

const std::string Rule = "-----------------------------------------------------------\n";
const std::string Closing = Rule + "\n\n";

class State_Test : public Contest_Test::Contest_Fixture {
protected:
    void TearDown() override {
        if (entered) state.Exit();
        Contest_Fixture::TearDown();
    }

    void Enter(const std::string& map_list) {
        scratch.Write("map_list.txt", map_list);
        state.Enter(&renderer);
        entered = true;
    }
    void Exit() {
        state.Exit();
        entered = false;
    }

    // One frame with `key` pressed (down in this reading, up in the previous one).
    void Frame_With_Key(int key, double seconds = 0.01) {
        input.Set_Key(key, true);
        state.Update(seconds);
        input.Set_Key(key, false);
        state.Update(0.0);
    }

    // Frames of `seconds` until the state finishes; returns the frames run.
    int Run_To_End(double seconds, int limit = 100000) {
        int frames = 0;
        while (!state.finished && frames < limit) {
            state.Update(seconds);
            ++frames;
        }
        return frames;
    }

    std::string Results() const { return Contest_Test::Read_File(scratch.File("results.txt")); }

    Game_State::Test_Brain_State state;
    bool entered = false;
};

TEST_F(State_Test, Map_List_Lines) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<int> seeds;  // -1000 stands for "a value of the random generator"
    };
    const int R = -1000;
    const Case cases[] = {
        {"seeds and words", "42\n-7\nabc\n\n  12xy\n", {42, -7, 0, 0, 12}},
        {"the random forms", "random\nrandom\r\nrandom\r", {R, R, R}},
        {"random as the last line", "7\nrandom", {7, R}},
        {"random with blanks is a number", "random \n Random\n", {0, 0}},
        {"empty file", "", {R}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.Write("list.txt", c.file);
        Map_Schedule schedule;
        const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
        Game_State::Read_Map_Schedule("list.txt", &schedule);
        const std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr));
        ASSERT_EQ(schedule.count, static_cast<int>(c.seeds.size()));
        EXPECT_EQ(schedule.current, 0);

        // Random seeds are the generator's values after seeding it with the calendar time.
        bool matched = false;
        for (std::uint32_t t = before; t <= after && !matched; ++t) {
            Orvane::Platform::Ms_Random expected;
            expected.Seed(t);
            matched = true;
            for (int i = 0; i < schedule.count; ++i) {
                const int want = c.seeds[i] == R ? expected.Next() : c.seeds[i];
                if (schedule.seeds[i] != want) matched = false;
            }
        }
        EXPECT_TRUE(matched);
    }

    // A missing file: one random map. More than 256 lines: the first 256.
    Map_Schedule schedule;
    Game_State::Read_Map_Schedule("no such file", &schedule);
    EXPECT_EQ(schedule.count, 1);
    std::string many;
    for (int i = 0; i < 300; ++i) many += std::to_string(i) + "\n";
    scratch.Write("list.txt", many);
    Game_State::Read_Map_Schedule("list.txt", &schedule);
    EXPECT_EQ(schedule.count, 256);
    EXPECT_EQ(schedule.seeds[255], 255);
}

TEST_F(State_Test, Contest_Without_Pilots_Writes_Three_Sections_And_An_Empty_Total) {
    Enter("42\nrandom\n42\n");
    const int random_seed = Contest_Data().schedule.seeds[1];
    const int frames = Run_To_End(0.1);
    // Each map ends 3 s of frame time after it started, as no lander flies.
    EXPECT_GE(frames, 90);
    EXPECT_LE(frames, 93);
    Exit();

    EXPECT_EQ(Results(), Rule + "MAP: 42\n" + Closing + Rule +
                             "MAP: " + std::to_string(random_seed) + "\n" + Closing + Rule +
                             "MAP: 42\n" + Closing + Rule + "RUNNING TOTAL\n" + Rule + Closing);
}

TEST_F(State_Test, Countdown_Runs_On_The_Limited_Frame_Time) {
    Enter("1\n2\n");
    for (int frame = 0; frame < 5; ++frame) state.Update(5.0);  // each counts as 0.5 s
    EXPECT_EQ(Contest_Data().schedule.current, 0);
    EXPECT_DOUBLE_EQ(Contest_Data().map_end_countdown, 0.5);
    state.Update(5.0);
    EXPECT_EQ(Contest_Data().schedule.current, 1);
    EXPECT_DOUBLE_EQ(Contest_Data().map_end_countdown, 3.0);
    EXPECT_FALSE(state.finished);
}

TEST_F(State_Test, Skip_Scores_The_Landers_As_They_Are_And_Starts_The_Next_Map_At_Once) {
    Copy_Pilot("complete", "alpha.so");
    Enter("42\n42\n");
    auto& landers = Contest_Data().landers;
    ASSERT_EQ(landers.size(), 1u);
    const Orvane::Vector3 start = Game_State::Terrain().lander_start;
    for (int frame = 0; frame < 10; ++frame) state.Update(0.01);
    EXPECT_NE(landers[0].lander->position.y, start.y);  // it has been falling

    Frame_With_Key(Orvane::Key_Grave);
    EXPECT_EQ(Contest_Data().schedule.current, 1);
    ASSERT_EQ(landers.size(), 1u);
    const std::vector<std::string> log = Pilot_Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[2].rfind("alpha.so cleanup ", 0), 0u);  // after its first map's callbacks, init
    EXPECT_NE(log[2], "alpha.so cleanup 0.00");

    // Escape: the contest ends without this map's section; the total has the skipped map.
    input.Set_Key(Orvane::Key_Escape, true);
    state.Update(0.01);
    EXPECT_TRUE(state.finished);
    Exit();
    const std::string results = Results();
    EXPECT_EQ(
        results.rfind(
            Rule + "MAP: 42 (SKIPPED)\n" + Rule + "Lander:\tPilot alpha.so (alpha.so)\n\n", 0),
        0u);
    EXPECT_EQ(results.find("MAP: 42\n"), std::string::npos);
    EXPECT_NE(results.find(Rule + "RUNNING TOTAL\n" + Rule + "\tPilot alpha.so\t\t\t\t"),
              std::string::npos);
    EXPECT_EQ(Pilot_Log().back(), "alpha.so cleanup 0.00");  // Escape: no score for that map
}

TEST_F(State_Test, Every_Map_Start_Resets_The_Landers) {
    Copy_Pilot("complete", "alpha.so");
    Enter("7\n8\n");
    Game_State::Lander_Entry& flown = Contest_Data().landers[0];
    flown.fuel = 3.0;
    flown.angle = 1.0;
    flown.lander->Set_Rotation(0.0f, 0.0f, 1.0f);
    Frame_With_Key(Orvane::Key_Grave);

    const Game_State::Lander_Entry& fresh = Contest_Data().landers[0];
    const Game_State::Terrain_State& terrain = Game_State::Terrain();
    // One frame of 0 s after the skip ran no step: everything as Start_Map set it.
    EXPECT_EQ(fresh.state, Game_State::Flying);
    EXPECT_EQ(fresh.lander->position.x, terrain.lander_start.x);
    EXPECT_EQ(fresh.lander->position.y, terrain.lander_start.y);
    EXPECT_EQ(fresh.fuel, 100.0);
    EXPECT_EQ(fresh.angle, 0.0);
    EXPECT_EQ(fresh.lander->rotation.z, 0.0f);
    EXPECT_EQ(fresh.score, 0.0f);
    EXPECT_EQ(fresh.longest_tick, 0);
    EXPECT_EQ(fresh.impact_speed_total, 0.0);
    EXPECT_EQ(fresh.velocity.x, 0.0f);
    EXPECT_EQ(Contest_Data().goal_position.x, 310.0f);
    EXPECT_EQ(Contest_Data().goal_position.y, 319.0f);
    EXPECT_EQ(Contest_Data().map_end_countdown, 3.0);
}

TEST_F(State_Test, Operator_Keys) {
    Copy_Pilot("complete", "a.so");
    Copy_Pilot("complete", "b.so");
    Enter("5\n");
    EXPECT_EQ(Contest_Data().focused_lander, 0u);

    Clear_Pilot_Log();
    Frame_With_Key(Orvane::Key_Space);
    EXPECT_EQ(Contest_Data().focused_lander, 1u);
    ASSERT_EQ(Pilot_Log().size(), 2u);
    EXPECT_EQ(Pilot_Log()[0], "a.so callbacks none");
    Frame_With_Key(Orvane::Key_Space);
    EXPECT_EQ(Contest_Data().focused_lander, 0u);  // wraps

    Frame_With_Key(Orvane::Key_C);
    EXPECT_EQ(Game_State::Camera_Data().camera_mode, Game_State::Camera_Overview);
    Frame_With_Key(Orvane::Key_X);
    EXPECT_FLOAT_EQ(Game_State::Camera_Data().camera_zoom, 1.1109999418258667f);
    Frame_With_Key(Orvane::Key_V);
    EXPECT_FLOAT_EQ(Game_State::Camera_Data().camera_zoom,
                    static_cast<float>(1.1109999418258667f * 0.8999999761581421));
    // The wheel: forward zooms in, back zooms out; the wheel wins over V.
    const float before = Game_State::Camera_Data().camera_zoom;
    input.Move_Wheel(120);
    input.Set_Key(Orvane::Key_V, true);
    state.Update(0.0);
    input.Set_Key(Orvane::Key_V, false);
    EXPECT_GT(Game_State::Camera_Data().camera_zoom, before);
    input.Move_Wheel(-120);
    state.Update(0.0);
    EXPECT_FLOAT_EQ(
        Game_State::Camera_Data().camera_zoom,
        static_cast<float>(static_cast<float>(before * 1.1109999418258667) * 0.8999999761581421));

    // Escape held: finished, while the frame still ran.
    input.Set_Key(Orvane::Key_Escape, true);
    state.Update(0.0);
    EXPECT_TRUE(state.finished);
}

TEST_F(State_Test, Exit_Releases_Everything_Enter_Created) {
    Copy_Pilot("complete", "a.so");
    Copy_Pilot("complete", "b.so");
    device.Start_Recording();
    Enter("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    // What a map start holds is the same after every map start.
    state.Update(0.02);  // the first frame gives the background its vertex buffer
    const int textures = Orvane::Textures().Live_Count();
    const int animations = Orvane::Animations().Live_Count();
    const int buffers = device.Live_Buffers();
    for (int map = 1; map < 10; ++map) {
        for (int frame = 0; frame < 20; ++frame) state.Update(0.02);
        Frame_With_Key(Orvane::Key_Grave);
        SCOPED_TRACE(map);
        EXPECT_EQ(Contest_Data().schedule.current, map);
        EXPECT_EQ(Orvane::Textures().Live_Count(), textures);
        EXPECT_EQ(Orvane::Animations().Live_Count(), animations);
        EXPECT_EQ(device.Live_Buffers(), buffers);
        // The debug texts, line shape and arrow, two landers, and this cave's tiles, pad,
        // marker and background.
        EXPECT_EQ(Contest_Data().arena_set->objects.size(),
                  102u + 2u + static_cast<std::size_t>(Game_State::Terrain().tile_count) + 3u);
    }
    Frame_With_Key(Orvane::Key_Grave);
    EXPECT_TRUE(state.finished);
    const std::vector<Orvane::Platform::Device_Call> calls = device.Call_Sequence();
    EXPECT_NE(std::find(calls.begin(), calls.end(), Orvane::Platform::Device_Call::Present),
              calls.end());
    Exit();

    EXPECT_EQ(Contest_Data().arena_set, nullptr);
    EXPECT_TRUE(Contest_Data().arena_manager->sets.empty());
    EXPECT_TRUE(Contest_Data().hud_manager->sets.empty());
    EXPECT_TRUE(Contest_Data().landers.empty());
    EXPECT_EQ(Contest_Data().results, nullptr);
    EXPECT_EQ(Orvane::The_Camera_View().follow_callback, nullptr);
    EXPECT_EQ(Orvane::Animations().Live_Count(), 0);
    // Only the terrain's two textures stay loaded for the run.
    EXPECT_EQ(Orvane::Textures().Live_Count(), 2);
    EXPECT_EQ(Game_State::Running_Total().size(), 2u);
}

TEST_F(State_Test, A_Report_That_Cannot_Be_Created_Is_Skipped) {
    std::filesystem::create_directory(scratch.File("results.txt"));  // a directory of that name
    Enter("3\n");
    EXPECT_EQ(Contest_Data().results, nullptr);
    Run_To_End(0.1);
    Exit();
    EXPECT_TRUE(std::filesystem::is_directory(scratch.File("results.txt")));
}

}  // namespace
