/*
 * Turns a lander's contest entry into the values a replay keeps, and tells whether a flight ended
 * exactly as recorded. Two end states are compared by their state first, then number by number on
 * their bits, so there is no tolerance for rounding. The functions only read their arguments and
 * keep nothing between calls.
 */
#include "replay/lander_state.h"

#include <cstdio>
#include <cstring>

#include "contest/flight_record.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "platform/counter.h"

namespace Replay {

namespace {

// Bit-for-bit equality (so that 0.0 and -0.0 differ, and a NaN equals the same NaN).
template <typename T>
bool Same_Bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

template <typename T>
std::string Difference(const char* name, T flown, T recorded) {
    if (Same_Bits(flown, recorded)) return std::string();
    char text[160];
    // 17 significant digits tell any two different doubles apart, so a last-bit mismatch stays
    // visible in the text; 0.0 against -0.0 reads "0, recorded -0".
    std::snprintf(text, sizeof text, "%s %.17g, recorded %.17g", name, static_cast<double>(flown),
                  static_cast<double>(recorded));
    return text;
}

}  // namespace

End_State Capture_End_State(const Game_State::Lander_Entry& lander) {
    End_State end;
    end.state = lander.state;
    // With no lander object there is no position to read, and x and y keep the values End_State
    // starts with.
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
    if (flown.state != recorded.state) {
        return std::string("state ") + Game_State::State_Name(flown.state) + ", recorded " +
               Game_State::State_Name(recorded.state);
    }
    // All the texts are built before the loop starts; their order here decides which mismatch is
    // reported when several fields differ.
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

// Thrust with left rotation gives Flag_Thrust | Flag_Rotate_Left; no input gives 0.
std::uint8_t Step_Flags(const Game_State::Lander_Entry& lander) {
    // A thrust the step refused (no fuel left) reads false here; flown again, false and a
    // refused true have the same effect.
    return static_cast<std::uint8_t>((lander.thrust ? Flag_Thrust : 0) |
                                     (lander.rotate_left ? Flag_Rotate_Left : 0) |
                                     (lander.rotate_right ? Flag_Rotate_Right : 0));
}

}  // namespace Replay
