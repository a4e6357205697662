// The rules that every program applies to a lander's flight and its record, each kept once:
// how a flight's steps are counted, how many steps a map's closing countdown lasts, the end
// states' names, the colour a lander is drawn in, and the 64-bit FNV-1a hash that replays
// record a lander's state with. The window, the batch runner, its outputs, the replays and
// their verification all count, name and colour through here, so that what one of them writes
// is what another reads back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contest/contest.h"
#include "platform/types.h"

namespace Game_State {

// Counts each lander's steps through a map. A step counts for a lander that was flying as the
// step began: the step that lands or crashes it is its last, and a lander that stopped
// flying takes no more steps however long the map goes on.
class Step_Count {
public:
    // Counting begins (after the map's start): every lander flying now flies the next step.
    void Start(const std::vector<Lander_Entry>& landers);
    // After one step of the contest: one more for each lander that flew as the step began.
    // Landers beyond those Start saw are not counted.
    void Count_Step(const std::vector<Lander_Entry>& landers);
    // Lander i's steps so far (0 for a lander Start did not see).
    std::int64_t Steps(std::size_t i) const { return i < steps_.size() ? steps_[i] : 0; }
    // True when lander i flew in the step Count_Step counted last.
    bool Flew_Last_Step(std::size_t i) const { return i < flew_.size() && flew_[i]; }

private:
    std::vector<bool> flying_;  // as the next step begins
    std::vector<bool> flew_;    // in the step counted last
    std::vector<std::int64_t> steps_;
};

// The steps a map's closing countdown lasts when every frame is one SIM_STEP: Map_End_Delay
// of frame time run off one SIM_STEP at a time until none is left.
std::uint32_t Countdown_Steps();

// "Flying", "Crashed" or "Landed"; "Unknown" for any other value.
const char* State_Name(std::int32_t state);
// The state that `name` spells exactly as State_Name does; false for any other text.
bool State_From_Name(const std::string& name, std::int32_t* state);

constexpr int Lander_Colour_Count = 8;
// The colour table of the landers (Lander_Tint).
extern const Orvane::Colour Lander_Colours[Lander_Colour_Count];
// The tint of lander `number` in a contest of `contest_size` landers: Lander_Colours[number %
// 8] when more than one lander flies; null (drawn untinted) for a lone lander.
const Orvane::Colour* Lander_Tint(std::uint32_t number, std::size_t contest_size);

// FNV-1a, 64 bits, fed little-endian: a value of n bytes goes in lowest byte first.
class Fnv1a {
public:
    void Bytes(std::uint64_t value, int count);
    void F32(float value);   // its bit pattern, 4 bytes
    void F64(double value);  // its bit pattern, 8 bytes
    void Text(const std::string& text);
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// The state hash of a lander: FNV-1a over, in this order, state (int32), position x, y, z
// (float; 0 without a lander object), velocity x, y, z (float), angle, fuel, flight_time,
// calm_time, impact_speed_total (double), thrust_shown (one byte, 0 or 1). It covers
// everything a step reads or writes except the Tick timing (longest_tick), which no second
// flight can repeat. Replays record it, so it never changes for files already written.
std::uint64_t Lander_State_Hash(const Lander_Entry& lander);

}  // namespace Game_State
