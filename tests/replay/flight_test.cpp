// Recording a map flown by the shipped pilots and flying the replay again without them: the
// second flight is the first one, and a replay that does not match its flight is caught at
// the lander and the step where it parts from it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/build_id.h"
#include "replay/lander_state.h"
#include "replay/replay_flight.h"
#include "replay/replay_recorder.h"
#include "replay_fixture.h"

namespace {

using namespace Replay;
namespace GS = Game_State;

using Replay_Flight_Test = Replay_Test::Replay_Fixture;

TEST_F(Replay_Flight_Test, A_Recorded_Map_Flies_Again_To_The_Same_End_Without_Its_Pilots) {
    const Replay_File replay = Fly_And_Record(42, 1500);
    ASSERT_EQ(replay.landers.size(), 3u);
    EXPECT_EQ(replay.build_id, Harness_Build_Id());
    EXPECT_EQ(replay.landers[0].file_name, "autopilot.so");
    EXPECT_EQ(replay.landers[1].ai_name, "Dropstone");
    EXPECT_EQ(replay.landers[1].runs.size(), 1u) << "Dropstone never fires or turns";
    EXPECT_EQ(replay.landers[1].runs[0].flags, 0);
    EXPECT_LT(replay.landers[1].steps, replay.map_steps) << "Dropstone stops early";

    const Verify_Result result = Verify_Replay(GS::Contest_Data(), replay);
    EXPECT_TRUE(result.ok);
    for (const std::string& problem : result.problems) ADD_FAILURE() << problem;

    // Flown again step by step, each lander ends where the live flight left it.
    Replay_Flight flight;
    flight.Start(GS::Contest_Data(), replay);
    while (!flight.At_End()) flight.Step(GS::Contest_Data());
    ASSERT_EQ(GS::Contest_Data().landers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const End_State again = Capture_End_State(GS::Contest_Data().landers[i]);
        EXPECT_EQ(Compare_End_States(again, live_ends[i]), "") << "lander " << i;
        EXPECT_EQ(again.state, replay.landers[i].end.state);
    }
    EXPECT_EQ(Active_Flight(), &flight);
}

// Each way a replay can part from its flight is reported for its lander alone, at the step
// where it shows; a replay of another build is not flown at all.
TEST_F(Replay_Flight_Test, Verify_Names_The_Lander_And_Step_Where_A_Replay_Parts) {
    const Replay_File recorded = Fly_And_Record(42, 1500);
    ASSERT_GE(recorded.landers[0].steps, 400u);
    ASSERT_LT(recorded.landers[1].steps, 1500u);
    struct Case {
        const char* what;
        void (*change)(Replay_File&);
        const char* problem;
    };
    const Case cases[] = {
        {"one turn more at step 150 of the first lander",
         [](Replay_File& r) {
             std::vector<Flag_Run> runs;
             std::uint32_t step = 0;
             for (const Flag_Run& run : r.landers[0].runs) {
                 for (std::uint32_t k = 0; k < run.length; ++k, ++step)
                     Append_Step(runs, step == 150 ? run.flags ^ Flag_Rotate_Left : run.flags);
             }
             r.landers[0].runs = runs;
         },
         "lander 0 (autopilot.so): state differs from the record after step 200"},
        {"a lander's flight cut short",
         [](Replay_File& r) {
             Lander_Record& l = r.landers[1];
             l.steps -= 1;
             l.runs.back().length -= 1;
             l.hashes.resize(Hash_Count(l.steps));
         },
         "lander 1 (dropstone.so): still flying after its"},
        {"an end position off by one unit in the last place",
         [](Replay_File& r) { r.landers[1].end.x = std::nextafter(r.landers[1].end.x, 1e9f); },
         "lander 1 (dropstone.so): end state differs from the record: x "},
        {"the first state hash edited", [](Replay_File& r) { r.landers[0].hashes[0] ^= 1u; },
         "lander 0 (autopilot.so): state differs from the record after step 100"},
        {"a recorded score raised", [](Replay_File& r) { r.landers[1].end.score += 100.0f; },
         "lander 1 (dropstone.so): score "},
        {"the map's step count raised", [](Replay_File& r) { r.map_steps = 8640000; },
         "the map's 8640000 steps do not fit"},
        {"another build", [](Replay_File& r) { r.build_id = "0000"; },
         "recorded by harness build 0000; this is build "},
    };
    for (const Case& c : cases) {
        Replay_File replay = recorded;
        c.change(replay);
        const Verify_Result result = Verify_Replay(GS::Contest_Data(), replay);
        EXPECT_FALSE(result.ok) << c.what;
        ASSERT_FALSE(result.problems.empty()) << c.what;
        // A longer map also flies a lander that was still flying at its end further: the
        // map's own problem comes last.
        const std::string& named = result.problems.back();
        if (named.rfind("the map's", 0) != 0) {
            EXPECT_EQ(result.problems.size(), 1u) << c.what;
        }
        EXPECT_EQ(named.rfind(c.problem, 0), 0u) << c.what << ": " << named;
    }
}

}  // namespace

namespace {

// A lander whose pilot's process failed in the run has no flags to fly: it is not flown again,
// verify says so and checks the others, and it waits unseen where it was last seen.
TEST_F(Replay_Flight_Test, A_Lander_Whose_Process_Failed_Is_Not_Flown_Again) {
    Replay_File replay = Fly_And_Record(42, 1500);
    Lander_Record& failed = replay.landers[2];
    failed.failed = true;
    failed.steps = 0;
    failed.runs.clear();
    failed.hashes.assign(1, 0);
    failed.end.state = GS::Crashed;
    failed.end.x = 250.5f;
    failed.end.y = 260.5f;

    const Verify_Result result = Verify_Replay(GS::Contest_Data(), replay);
    EXPECT_TRUE(result.ok);
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_EQ(result.notes[0],
              "lander 2 (hoverfly.so): its pilot's process failed in the run; not flown again");

    Replay_Flight flight;
    flight.Start(GS::Contest_Data(), replay);
    for (int i = 0; i < 50; ++i) flight.Step(GS::Contest_Data());
    const GS::Lander_Entry& entry = GS::Contest_Data().landers[2];
    EXPECT_EQ(entry.state, GS::Crashed);
    EXPECT_EQ(entry.lander->position.x, 250.5f);
    EXPECT_EQ(entry.lander->position.y, 260.5f);
    EXPECT_FALSE(entry.lander->visible);
}

}  // namespace
