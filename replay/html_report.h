// The contest report as one self-contained web page: no script, no file or address it loads
// (a content security policy in the page forbids any), only inline styles and inline SVG.
//
// It shows the leaderboard (in the order given, which is the summary's) with each pilot's mean
// score over its maps, a 95 % bootstrap interval of that mean, its landed / crashed / flying
// counts and the distribution of its scores; a table of how often each pilot beat each other
// pilot on the same map; and per map a small picture of the cave with every lander's path and
// where it ended (when the map has a replay, linked from the picture).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "replay/replay_trace.h"

namespace Replay {

struct Html_Pilot {
    std::string file_name;
    std::string ai_name;
    std::string colour;  // its landers' colour as #rrggbb (Hex_Colour); "": none shown
};

struct Html_Result {
    std::size_t pilot = 0;  // index into Html_Report::pilots
    float score = 0.0f;
    std::int32_t state = 0;  // Flying, Crashed, Landed
};

struct Html_Map {
    std::int32_t seed = 0;
    std::uint32_t map_index = 0;
    bool skipped = false;
    std::vector<Html_Result> results;
    std::string replay_href;           // the replay, relative to the page; "" none
    const Map_Trace* trace = nullptr;  // the picture; null: none
};

struct Html_Report {
    std::string title;
    std::vector<Html_Pilot> pilots;  // leaderboard order
    std::vector<Html_Map> maps;
    // Where the contest comes from (build, command line, settings, ...), as label and value,
    // drawn in order in every page's footer; empty: no footer.
    std::vector<std::pair<std::string, std::string>> provenance;
};

constexpr int Bootstrap_Resamples = 2000;

struct Pilot_Stats {
    std::size_t maps = 0;
    double mean = 0.0;
    double low = 0.0;  // 95 % percentile bootstrap interval of the mean
    double high = 0.0;
    std::size_t landed = 0;
    std::size_t crashed = 0;
    std::size_t flying = 0;
};

// The pilot's figures over the maps it flew. The bootstrap draws 2000 resamples of its scores
// with a generator seeded from its file name, so the same scores give the same interval.
Pilot_Stats Compute_Pilot_Stats(const Html_Report& report, std::size_t pilot);

// How often pilot a beat pilot b on a map both flew: wins, ties and the maps both flew.
struct Pairing {
    std::size_t wins = 0;
    std::size_t ties = 0;
    std::size_t shared = 0;
};
Pairing Compare_Pilots(const Html_Report& report, std::size_t a, std::size_t b);

// The whole page.
std::string Html_Page(const Html_Report& report);

// A lander colour (components 0..1) as #rrggbb.
std::string Hex_Colour(const float (&colour)[4]);

// Text made safe for HTML text and attribute values (& < > " ' escaped; control characters
// become spaces; bytes that are not UTF-8 become U+FFFD).
std::string Html_Escape(const std::string& text);

// The text as valid UTF-8: each byte that does not begin a well-formed sequence (overlong,
// a surrogate, above U+10FFFF, cut short, or a stray continuation byte) becomes U+FFFD.
std::string Valid_Utf8(const std::string& text);
// The length of the well-formed UTF-8 sequence at text[at], 0 when there is none.
std::size_t Utf8_Sequence_Length(const std::string& text, std::size_t at);

}  // namespace Replay
