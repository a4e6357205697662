// A map flown by the shipped pilots with the contest state and recorded as a batch run
// records it, on the contest tests' bench; afterwards a fresh contest scene to play it in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "contest/contest_fixture.h"
#include "replay/lander_state.h"
#include "replay/replay_recorder.h"

namespace Replay_Test {

using namespace Replay;
namespace GS = Game_State;

class Replay_Fixture : public Contest_Test::Contest_Fixture {
protected:
    // Flies the map of `seed` with the shipped pilots for at most `max_steps` steps (or until
    // every lander has stopped), recording it as a batch run would: Run_Step, then the
    // recorder; at the end the report (scores), then the record.
    Replay_File Fly_And_Record(int seed, std::uint32_t max_steps, std::uint32_t map_index = 0) {
        for (const char* pilot : {"autopilot.so", "dropstone.so", "hoverfly.so"}) {
            std::filesystem::copy_file(std::string(QUARN_ARENA_DIR) + "/" + pilot,
                                       scratch.File(pilot),
                                       std::filesystem::copy_options::skip_existing);
        }
        scratch.Write("map_list.txt", std::to_string(seed) + "\n");
        GS::Test_Brain_State state;
        state.Enter(&renderer);
        GS::Contest& contest = GS::Contest_Data();
        Replay_Recorder recorder;
        recorder.Begin_Map(contest, seed, map_index);
        bool flying = true;
        while (flying && recorder.Steps() < max_steps) {
            GS::Run_Step(contest);
            recorder.After_Step(contest);
            flying = false;
            for (const GS::Lander_Entry& lander : contest.landers)
                flying = flying || lander.state == GS::Flying;
        }
        GS::Write_Current_Map_Report(contest, GS::Terrain(), !flying);
        live_ends.clear();
        for (const GS::Lander_Entry& lander : contest.landers)
            live_ends.push_back(Capture_End_State(lander));
        Replay_File replay = recorder.Finish_Map(contest, flying);
        state.Exit();
        GS::Set_Up_Contest_Scene(&renderer);  // a fresh scene to fly the replay in
        return replay;
    }

    std::vector<End_State> live_ends;
};

}  // namespace Replay_Test
