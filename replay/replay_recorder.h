// Records the map being flown as a replay: the landers as the map started them, then after
// every step of the map the flags of each lander that flew in it (with a state hash every 100
// of its steps), and at the end of the map every lander's end state and last hash.
//
// The recorder only reads the contest: whoever runs the map calls Begin_Map once the map has
// started (pilots loaded, landers at the start), After_Step after every Run_Step, and
// Finish_Map once the map's report is written (the scores are known), before the next map
// starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contest/contest.h"
#include "contest/flight_record.h"
#include "replay/replay_format.h"

namespace Replay {

class Replay_Recorder {
public:
    void Begin_Map(const Game_State::Contest& contest, std::int32_t seed, std::uint32_t map_index);
    void After_Step(const Game_State::Contest& contest);
    // The finished record; the recorder is then empty until the next Begin_Map. The AI names
    // are `ai_names` when given (as the report took them), else each pilot is asked once.
    Replay_File Finish_Map(const Game_State::Contest& contest, bool skipped,
                           const std::vector<std::string>* ai_names = nullptr);

    bool Recording() const { return recording_; }
    std::uint32_t Steps() const { return replay_.map_steps; }

private:
    bool recording_ = false;
    Replay_File replay_;
    Game_State::Step_Count steps_;  // each lander's steps, counted as the batch runner counts
};

}  // namespace Replay
