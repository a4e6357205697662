// Flying a contest's (map, lander) flights in worker processes, at most `jobs` at once, each
// flight in a child forked from the runner with the contest already set up. Landers never
// interact (sensors and contacts see only the cave), so a map can be flown lander by lander:
// each child loads only its own pilot, numbered, coloured and focused as in the whole contest.
//
// A child publishes its lander's state in shared memory after every step and says which
// pilot call it is in, so that a pilot that crashes, aborts, calls exit, throws out of a call
// or does not return within the time limit costs only its own flight: it is reported as
// Crashed where it last was, its Cleanup is not called, and every other flight is untouched.
// Maps are handed on in schedule order, each once all its flights are done.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "batch/flight.h"
#include "contest/contest_state.h"

namespace Batch {

struct Worker_Settings {
    int jobs = 1;
    double tick_timeout = 10.0;  // real seconds one pilot call may take
    std::int64_t max_steps = 30000;
    std::vector<std::string> pilot_files;  // the contest's pilots, lander order
    std::vector<std::string> pilot_names;  // their AI names (for the rows of a failed flight)
    std::string replay_dir;                // each flight leaves its replay part there; "" none
};

// Told of every flight that failed, as it is found (for stderr).
using Failure_Report = std::function<void(const Map_Outcome& map, const Flight_Outcome& flight)>;
// Handed every map, in schedule order.
using Map_Delivery = std::function<void(const Map_Outcome& map)>;

// Flies the maps, in that order, with every pilot of the settings. The contest must be set
// up. False with a message when the runner itself cannot go on (no processes, no shared
// memory).
bool Fly_In_Workers(Game_State::Test_Brain_State& state, const std::vector<Planned_Map>& maps,
                    const Worker_Settings& settings, const Map_Delivery& deliver,
                    const Failure_Report& failed, std::string* error);

// The outcome of a flight that ended without its report: Crashed at `flight`'s position (or
// at the map's start when it never flew), scored as such, with the pilot's table name. A call
// that had run `hung_ticks` counter ticks when it was ended counts as its slowest update.
Flight_Outcome Failed_Flight(std::int32_t seed, std::uint32_t number, const std::string& file,
                             const std::string& ai_name, const Game_State::Flight_Record* flight,
                             std::int64_t steps, std::int64_t hung_ticks);

}  // namespace Batch
