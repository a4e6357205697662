// Flying a replay again: the replay's map in the contest's arena, one lander per record with
// the recorded name, colour and start, and no pilot loaded. Each lander's Tick is a stand-in
// that hands back the recorded flags of the step, so Run_Step flies the map exactly as it was
// flown (sensors, physics, contacts, animations), step by step.
//
// Verify_Replay flies a whole replay this way and checks every state hash and each lander's
// end state against the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contest/contest.h"
#include "replay/replay_format.h"

namespace Replay {

class Replay_Flight {
public:
    Replay_Flight() = default;
    Replay_Flight(const Replay_Flight&) = delete;
    Replay_Flight& operator=(const Replay_Flight&) = delete;
    ~Replay_Flight();

    // Starts (or starts again) the replay's map in the contest, whose scene must be set up
    // (Set_Up_Contest_Scene): the cave of the seed, the landers of the previous map unloaded,
    // the recorded landers at the start, the focus and the name label on lander 0, the goal
    // arrow's animation as the map found it. The replay is kept by reference: it must outlive
    // the flight. Only one flight is active at a time; starting one makes it the active one.
    void Start(Game_State::Contest& contest, const Replay_File& replay);
    // One step of the whole map (Run_Step) with the recorded flags. Nothing once the map's
    // steps are all flown. A lander that still flies beyond its recorded steps (a flight
    // that went otherwise) gets no flags.
    void Step(Game_State::Contest& contest);

    std::uint32_t Steps_Flown() const { return steps_; }
    bool At_End() const { return !replay_ || steps_ >= replay_->map_steps; }
    const Replay_File* Replay() const { return replay_; }

    // The stand-in Tick's look-up: the flags of the next step of the lander whose thrust flag
    // is at `thrust`, or 0 when it is not one of this flight's landers or has no step left.
    std::uint8_t Next_Flags(const bool* thrust);

private:
    struct Cursor {
        std::size_t run = 0;     // current run
        std::uint32_t used = 0;  // steps of it already handed out
    };

    const Replay_File* replay_ = nullptr;
    Game_State::Contest* contest_ = nullptr;
    std::vector<Cursor> cursors_;
    std::size_t next_lander_ = 0;  // where Next_Flags looks first
    std::uint32_t steps_ = 0;
};

// The flight that the stand-in Tick serves (null when none).
Replay_Flight* Active_Flight();

// The Tick given to every replayed lander.
void Replay_Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
                 float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
                 bool* rotate_right);

struct Verify_Result {
    bool ok = false;
    std::vector<std::string> problems;  // one line each; empty when ok
    std::vector<std::string> notes;     // landers not checked, and why
};

// Flies the whole replay in the contest (scene set up, as for Start) and compares: the build
// id with this build's, each lander's state hash after every 100 of its steps and at its end,
// that it stopped flying exactly after its recorded steps (or flew to the map's end), and its
// end state. A lander whose pilot's process failed in the run is not flown (a note says so).
// The landers are unloaded afterwards.
Verify_Result Verify_Replay(Game_State::Contest& contest, const Replay_File& replay);

}  // namespace Replay
