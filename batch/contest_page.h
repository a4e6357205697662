// --html FILE of a run or a merge: the contest page (replay/html_report) from the summary and
// the maps, the leaderboard in the summary's order, and for each map whose replay lies in the
// replay directory (--replays DIR) a picture of its cave and flights, linked to the file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "batch/flight.h"
#include "batch/outputs.h"

namespace Batch {

// Writes the page. Replays that cannot be read or come from another build give no picture
// (said on stderr). `provenance` (label, value) goes to the page's footer. False with the
// reason in *error when the page cannot be written.
bool Write_Contest_Page(const std::string& path, const std::vector<Pilot_Summary>& summary,
                        const std::vector<const Map_Outcome*>& maps, const std::string& replay_dir,
                        const std::vector<std::pair<std::string, std::string>>& provenance,
                        std::string* error);

}  // namespace Batch
