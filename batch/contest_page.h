// --html FILE of a run or a merge: the contest pages (replay/html_report, replay/flight_player)
// from the summary and the maps, the leaderboard in the summary's order. The front page is
// FILE; each map's page lies in the folder FILE-maps beside it (FILE without its .html),
// named map-NNNN-seed-S.html, and plays the map's flights when its replay lies in the replay
// directory (--replays DIR). Each failed flight links its pilot log when that lies in the log
// directory (map-NNNN-seed-S-FILE.log), its last lines shown on hover.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "batch/flight.h"
#include "batch/outputs.h"

namespace Batch {

// What the pages draw on besides the summary and the maps.
struct Contest_Page_Sources {
    std::string replay_dir;  // the maps' replays (--replays), for the players; "" none
    std::string log_dir;     // the flights' pilot logs, linked from failed flights; "" none
    // Where the contest comes from (label, value), drawn in every page's footer; empty: none.
    std::vector<std::pair<std::string, std::string>> provenance;
};

// Writes the pages. Replays that cannot be read or come from another build give no player
// (said on stderr). False with the reason in *error when a page cannot be written.
bool Write_Contest_Page(const std::string& path, const std::vector<Pilot_Summary>& summary,
                        const std::vector<const Map_Outcome*>& maps,
                        const Contest_Page_Sources& sources, std::string* error);

// The folder pilot-logs beside the page: where a merge looks for the flights' logs (a run's
// default place when its report lies beside its page).
std::string Pilot_Logs_Beside(const std::string& page);

// The folder of the map pages for the front page `path`.
std::string Map_Page_Folder(const std::string& path);

// The last lines of a pilot log (at most `lines` lines and `bytes` bytes), "" when it cannot be
// read.
std::string Log_Tail(const std::string& file, std::size_t lines, std::size_t bytes);

}  // namespace Batch
