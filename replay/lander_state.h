// What a replay keeps of a lander's state: the state hash taken every 100 steps and at the
// end of the flight, and the end state, both read from a Lander_Entry of the contest.
//
// The hash is FNV-1a (64 bits) over the little-endian bytes of, in this order: state (int32),
// position x, y, z (float), velocity x, y, z (float), angle, fuel, flight_time, calm_time,
// impact_speed_total (double), thrust_shown (one byte, 0 or 1). It covers everything a step
// reads or writes except the Tick timing (longest_tick), which no second flight can repeat.
#pragma once

#include <cstdint>
#include <string>

#include "contest/contest.h"
#include "replay/replay_format.h"

namespace Replay {

std::uint64_t Lander_State_Hash(const Game_State::Lander_Entry& lander);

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
