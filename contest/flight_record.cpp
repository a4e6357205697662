/*
 * Counts landers' steps, names their states, picks their tints and hashes them. Step_Count carries
 * flags from one step to the next, so Start must come first and Count_Step must follow each step
 * once. Lander_State_Hash runs the fields through one Fnv1a, whose value depends on their order
 * and widths.
 */
#include "contest/flight_record.h"

#include <cstring>

#include "contest/contest_state.h"
#include "contest/simulation.h"
#include "engine/objects/dynamic_graphic_object.h"

namespace Game_State {

namespace {

// Indexed by the state's value, so the order must follow those values and State_Count the number
// of entries.
const char* const State_Names[] = {"Flying", "Crashed", "Landed"};
constexpr std::int32_t State_Count = 3;

}  // namespace

void Step_Count::Start(const std::vector<Lander_Entry>& landers) {
    flying_.assign(landers.size(), false);
    flew_.assign(landers.size(), false);
    steps_.assign(landers.size(), 0);
    for (std::size_t i = 0; i < landers.size(); ++i) flying_[i] = landers[i].state == Flying;
}

void Step_Count::Count_Step(const std::vector<Lander_Entry>& landers) {
    for (std::size_t i = 0; i < flying_.size(); ++i) {
        const bool present = i < landers.size();
        // Must run before flying_ is refreshed below: a lander that crashes in step 3 still has
        // step 3 counted, then stays at 3.
        flew_[i] = flying_[i] && present;
        if (flew_[i]) ++steps_[i];
        flying_[i] = present && landers[i].state == Flying;
    }
}

std::uint32_t Countdown_Steps() {
    std::uint32_t steps = 0;
    // A remainder takes a whole step: 1.0 in steps of 0.4 leaves 0.6, 0.2, then -0.2, so 3 steps.
    for (double left = Map_End_Delay; left > 0.0; left -= SIM_STEP) ++steps;
    return steps;
}

const char* State_Name(std::int32_t state) {
    return state >= 0 && state < State_Count ? State_Names[state] : "Unknown";
}

bool State_From_Name(const std::string& name, std::int32_t* state) {
    for (std::int32_t s = 0; s < State_Count; ++s) {
        if (name == State_Names[s]) {
            *state = s;
            return true;
        }
    }
    return false;
}

const Orvane::Colour Lander_Colours[Lander_Colour_Count] = {
    {0.5f, 0.5f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.5f, 1.0f}, {1.0f, 0.5f, 0.5f, 1.0f},
    {1.0f, 1.0f, 0.3f, 1.0f}, {1.0f, 0.3f, 1.0f, 1.0f}, {0.3f, 1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f}, {0.3f, 0.3f, 0.3f, 1.0f},
};

const Orvane::Colour* Lander_Tint(std::uint32_t number, std::size_t contest_size) {
    if (contest_size <= 1) return nullptr;
    // Landers 1 and 9 share a tint, as 9 % 8 is 1.
    return &Lander_Colours[number % Lander_Colour_Count];
}

void Fnv1a::Bytes(std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        // Shifting fixes the order on any machine: 0x0102 with a count of 2 feeds 02, then 01. A
        // count above 8 would shift past the value's width.
        hash_ ^= (value >> (8 * i)) & 0xFFu;
        hash_ *= 0x100000001B3ull;
    }
}

void Fnv1a::F32(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes(bits, 4);
}

void Fnv1a::F64(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes(bits, 8);
}

void Fnv1a::Text(const std::string& text) {
    for (const char c : text) Bytes(static_cast<unsigned char>(c), 1);
}

std::uint64_t Lander_State_Hash(const Lander_Entry& lander) {
    Fnv1a h;
    h.Bytes(static_cast<std::uint32_t>(lander.state), 4);
    // Zeros stand in for a missing object, so each hash covers the same 69 bytes.
    const Orvane::Vector3 p = lander.lander ? lander.lander->position : Orvane::Vector3{};
    h.F32(p.x);
    h.F32(p.y);
    h.F32(p.z);
    h.F32(lander.velocity.x);
    h.F32(lander.velocity.y);
    h.F32(lander.velocity.z);
    h.F64(lander.angle);
    h.F64(lander.fuel);
    h.F64(lander.flight_time);
    h.F64(lander.calm_time);
    h.F64(lander.impact_speed_total);
    h.Bytes(lander.thrust_shown ? 1u : 0u, 1);
    return h.Value();
}

}  // namespace Game_State
