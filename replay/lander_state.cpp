/*
 * Reduces a Lander_Entry to what a replay stores or checks: a 64-bit hash of its bits, a copy of
 * its closing figures, and one byte of step flags. Hash and comparison both work on bit patterns,
 * so a lander flown again matches only if its arithmetic came out identical. The functions only
 * read the entry and share no state between calls.
 */
#include "replay/lander_state.h"

#include <cstdio>
#include <cstring>

#include "engine/objects/dynamic_graphic_object.h"
#include "platform/counter.h"

namespace Replay {

namespace {

class Fnv1a {
public:
    // Feeds the low n bytes of v, lowest first, by shifting, so the result does not depend on the
    // host's byte order: v = 0x0102 with n = 2 feeds 0x02, then 0x01. n may be at most 8.
    void Bytes(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            hash_ ^= (v >> (8 * i)) & 0xFFu;
            hash_ *= 0x100000001B3ull;
        }
    }
    void F32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Bytes(bits, 4);
    }
    void F64(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Bytes(bits, 8);
    }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Bit-for-bit equality (so that 0.0 and -0.0 differ, and a NaN equals the same NaN).
template <typename T>
bool Same_Bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

template <typename T>
std::string Difference(const char* name, T flown, T recorded) {
    if (Same_Bits(flown, recorded)) return std::string();
    char text[160];
    // 17 significant digits tell any two different doubles apart, and a float widens to double
    // exactly, so a difference in the last bit still shows in the message.
    std::snprintf(text, sizeof text, "%s %.17g, recorded %.17g", name, static_cast<double>(flown),
                  static_cast<double>(recorded));
    return text;
}

}  // namespace

// The order and width of these calls define the value; any change makes hashes already recorded
// differ for the same flight.
std::uint64_t Lander_State_Hash(const Game_State::Lander_Entry& lander) {
    Fnv1a h;
    h.Bytes(static_cast<std::uint32_t>(lander.state), 4);
    // An entry without a lander object is hashed with a default position.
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

End_State Capture_End_State(const Game_State::Lander_Entry& lander) {
    End_State end;
    end.state = lander.state;
    if (lander.lander) {
        end.x = lander.lander->position.x;
        end.y = lander.lander->position.y;
    }
    end.vx = lander.velocity.x;
    end.vy = lander.velocity.y;
    end.angle = lander.angle;
    end.fuel = lander.fuel;
    end.impact_speed_total = lander.impact_speed_total;
    end.score = lander.score;
    end.longest_tick_seconds = Orvane::Ticks_To_Seconds(lander.longest_tick);
    return end;
}

std::string Compare_End_States(const End_State& flown, const End_State& recorded) {
    static const char* const State_Names[] = {"Flying", "Crashed", "Landed"};
    if (flown.state != recorded.state) {
        const auto name = [](std::int32_t s) {
            // A state outside 0..2 is named "unknown" instead of indexing past the array.
            return s >= 0 && s < 3 ? State_Names[s] : "unknown";
        };
        return std::string("state ") + name(flown.state) + ", recorded " + name(recorded.state);
    }
    // The list is in order of report: if both x and fuel differ, only x is named.
    for (const std::string& d :
         {Difference("x", flown.x, recorded.x), Difference("y", flown.y, recorded.y),
          Difference("vx", flown.vx, recorded.vx), Difference("vy", flown.vy, recorded.vy),
          Difference("angle", flown.angle, recorded.angle),
          Difference("fuel", flown.fuel, recorded.fuel),
          Difference("impact speed total", flown.impact_speed_total,
                     recorded.impact_speed_total)}) {
        if (!d.empty()) return d;
    }
    return std::string();
}

std::uint8_t Step_Flags(const Game_State::Lander_Entry& lander) {
    // A thrust the step refused (no fuel left) reads false here; flown again, false and a
    // refused true have the same effect.
    return static_cast<std::uint8_t>((lander.thrust ? Flag_Thrust : 0) |
                                     (lander.rotate_left ? Flag_Rotate_Left : 0) |
                                     (lander.rotate_right ? Flag_Rotate_Right : 0));
}

}  // namespace Replay
