// Flying one map of a batch run on a simulated frame clock, through the contest's own code:
// Start_Map (cave, pilots of the contest's line-up loaded afresh, Init), then frames of exactly
// one SIM_STEP each (Fly_Frame: one step per frame) until the contest's end-of-map rule ends
// the map, then a report block per lander. The steps are those the window flies: a lander's
// flight depends only on its own steps, never on how the window's frames cut them, and the
// three seconds after the last lander stopped run as 301 empty steps as they do at 100 frames
// per second. A map whose landers are not all finished after `max_steps` steps is ended as the
// skip key ends it, in the frame of its last step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contest/contest.h"
#include "contest/contest_state.h"
#include "contest/report.h"

namespace Batch {

// One lander's result of a map.
struct Flight_Outcome {
    std::uint32_t number = 0;  // lander number in the whole contest (load order)
    Game_State::Lander_Block block;
    std::int64_t steps = 0;     // steps flown (Tick calls)
    bool failed = false;        // the pilot crashed, hung or ended its process: see `failure`
    bool after_report = false;  // it failed in Cleanup, after its row was made: the row stands
    // "signal", "exit", "exception", "timeout" (CPU time of a call), "backstop" (a call
    // blocked), "flight-cpu", "syscall" (refused by the sandbox), "host" or "load"
    std::string failure_kind;
    std::string failure;  // how, in words
    // Exceptions the pilot's Python code raised up to its report (the bridge's count; 0 for a
    // pilot of another kind). Shown only: it changes no score.
    std::uint32_t exceptions = 0;
};

struct Map_Outcome {
    int index = 0;  // in the schedule
    std::int32_t seed = 0;
    bool skipped = false;                 // ended after --max-flight with a lander still flying
    std::vector<Flight_Outcome> landers;  // in lander-number order
};

// What a flight is doing, so that a watcher knows which pilot call may be running.
enum class Flight_Phase : std::uint32_t {
    Starting = 0,  // not begun
    Loading,       // Start_Map: libraries loaded, focus callbacks, Init
    Flying,        // frames: Tick
    Naming,        // the report: Get_AI_Name
    Cleaning,      // Unload_All_Plugins: Cleanup
    Done,
};

// Watches a flight; every hook runs on the flying thread, between pilot calls.
class Flight_Observer {
public:
    virtual ~Flight_Observer() = default;
    // A new phase begins (pilot calls of that phase may follow at once).
    virtual void Phase_Begins(Flight_Phase) {}
    // After each frame's step `step` (1, 2, ...): the landers as they are now.
    virtual void Step_Done(std::int64_t /*step*/, const Game_State::Contest& /*contest*/) {}
};

// Steps in `seconds` of simulated flight, rounded to whole steps.
std::int64_t Steps_For(double seconds);

// A map of the run: its place in the whole schedule and its seed.
struct Planned_Map {
    int index = 0;
    std::int32_t seed = 0;
};

// How a map ends once no lander flies any more.
enum class Map_Ending {
    Countdown,     // after the three seconds of empty steps, as in the window
    At_Last_Stop,  // at once: those steps change no lander, so the blocks are the same
};

// Flies the map with the pilots of Contest_Data().lineup (the contest must be set up:
// Set_Up_Contest_Scene); the contest's schedule becomes this one map. The pilots stay
// loaded; their Cleanup comes with the next Start_Map or Unload_All_Plugins. Flight_Outcome
// numbers are those of the line-up (first_number on).
Map_Outcome Fly_Map(Game_State::Test_Brain_State& state, const Planned_Map& map,
                    std::int64_t max_steps, Map_Ending ending, Flight_Observer* observer);

}  // namespace Batch
