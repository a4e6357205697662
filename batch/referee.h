// The refereed way of flying a batch run (the default): the cave, every lander's state, the
// physics, the scoring, the replays and every output exist only in the runner's own processes,
// and every pilot flies in a pilot host of its own (batch/pilot_sandbox.h) that receives its
// Tick arguments and hands back its three flags, nothing else.
//
// The runner starts `jobs` flight processes, forked from it before any pilot ran (so they are
// as trusted as the runner), and hands each a map at a time, one more queued behind it. A
// flight process flies a map with all its landers at once through the contest's own code
// (Fly_Map: Start_Map, the contest's steps, its end-of-map rule), so a map's cave and index
// are built once for all its landers. Each lander's pilot calls go to its pilot's host: one
// host a pilot and flight process, started with the process's first map, which flies each map
// in a process of its own forked before any pilot code ran (Host_Process), so every flight
// starts from a freshly loaded pilot without a sandbox started for each map. The outcome goes
// back to the runner, which hands the maps on in schedule order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "batch/flight.h"
#include "batch/hosted_pilot.h"
#include "batch/pilot_sandbox.h"
#include "batch/pilot_table.h"
#include "contest/contest_state.h"

namespace Batch {

struct Referee_Settings {
    int jobs = 1;
    std::int64_t max_steps = 30000;
    Call_Limits limits;
    Sandbox_Settings sandbox;
    std::vector<std::string> pilot_files;  // the contest's pilots, lander order
    std::vector<std::string> pilot_names;  // their AI names (for the rows of a failed flight)
    std::string replay_dir;                // each map leaves its replay part there; "" none
    std::string log_dir;                   // each flight's pilot output; "" none
    // Pilots whose debug drawing the replays keep (--replays-drawing): each is handed the
    // host's drawing callbacks at every map start, as if it had the focus.
    std::vector<std::string> drawing_files;
};

// Told of every flight that failed, as its map is handed on (for stderr).
using Failure_Report = std::function<void(const Map_Outcome& map, const Flight_Outcome& flight)>;
// Handed every map, in schedule order.
using Map_Delivery = std::function<void(const Map_Outcome& map)>;

// Flies the maps with every pilot of the settings. The contest must be set up. False with a
// message when the runner itself cannot go on (no processes, a flight process lost).
bool Fly_Refereed(Game_State::Test_Brain_State& state, const std::vector<Planned_Map>& maps,
                  const Referee_Settings& settings, const Map_Delivery& deliver,
                  const Failure_Report& failed, std::string* error);

// The outcome of a flight that ended without its report: Crashed at `flight`'s position (or
// at the map's start when it never flew), scored as such against the current cave (the
// flight process's map), with the pilot's table name.
Flight_Outcome Failed_Flight(std::uint32_t number, const std::string& file,
                             const std::string& ai_name, const Game_State::Flight_Record* flight,
                             std::int64_t steps);

// Opens the pilot in a host of its own, sandboxed as its flights are, and asks for its name
// (the pilot table's probe). False with how the host failed in *failure.
bool Probe_In_Host(const Sandbox_Settings& sandbox, const Call_Limits& limits,
                   const std::string& file, Probe_Result* result, std::string* failure);
// Probe_In_Host for every file, their hosts started side by side.
std::vector<Probe_Answer> Probe_In_Hosts(const Sandbox_Settings& sandbox, const Call_Limits& limits,
                                         const std::vector<std::string>& files);

// The log file of one flight: DIR/map-NNNN-seed-S-FILE.log.
std::string Pilot_Log_Path(const std::string& dir, int map_index, std::int32_t seed,
                           const std::string& file);

}  // namespace Batch
