// What a replay keeps of a lander's state, read from a Lander_Entry of the contest: the end
// state and the packed flags of each step. The state hash taken every 100 steps and at the end
// of the flight is the contest's Lander_State_Hash (contest/flight_record.h).
#pragma once

#include <cstdint>
#include <string>

#include "contest/contest.h"
#include "replay/replay_format.h"

namespace Replay {

// The lander's end state; score and longest Tick as they stand (the Tick time in seconds of
// the installed counter).
End_State Capture_End_State(const Game_State::Lander_Entry& lander);

// "" when the flown fields of the two end states are the same bit for bit (score and Tick
// time are not compared); otherwise the first difference, e.g. "fuel 12.5, recorded 12.475".
std::string Compare_End_States(const End_State& flown, const End_State& recorded);

// The packed flags of the lander's last step: thrust, rotate_left, rotate_right as the step
// left them.
std::uint8_t Step_Flags(const Game_State::Lander_Entry& lander);

}  // namespace Replay
