// A map's own page: the map's results (every pilot by AI name and file, its score, how its
// flight ended, a failure's kind and the pilot's log) and, when the map was replayed, a player
// of its flights. The cave travels as its open cells' corners and each lander's path as a
// sample every tenth of a second (position, velocity, fuel; quantised, delta-coded), drawn
// and played by one small inline script that the page's content security policy allows by
// its hash; nothing is loaded from anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/html_report.h"
#include "replay/replay_trace.h"

namespace Replay {

// The samples' resolution: position in tenths of a world unit, velocity in tenths of a unit per
// second, fuel in hundredths of a percent.
constexpr double Position_Quantum = 0.1;
constexpr double Velocity_Quantum = 0.1;
constexpr double Fuel_Quantum = 0.01;

// The page of report.maps[map]. Its links are those of the report (relative to the front
// page) made relative to the map page, which lies in a folder beside the front page; up_href
// leads back to the front page. trace: the map's flights (traced every `every` steps, the
// landers in the order of the pilots' lander numbers as lander_rows maps them to report
// rows); null: no player.
struct Map_Page_Flights {
    const Map_Trace* trace = nullptr;
    std::uint32_t every = 10;
    std::vector<std::size_t> lander_rows;  // report row of each traced lander
};
std::string Html_Map_Page(const Html_Report& report, std::size_t map, const std::string& up_href,
                          const Map_Page_Flights& flights);

// The player's script, and the policy source that allows it ('sha256-...').
const std::string& Player_Script();
std::string Player_Script_Source();

// Signed integers as base64 variable-length quantities: zigzag, five bits a character, the
// sixth bit saying another follows (the form the player decodes).
std::string Vlq(const std::vector<std::int64_t>& values);

}  // namespace Replay
