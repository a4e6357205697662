// The contest report as self-contained web pages: a front page and a page per map, linked
// relatively, loading nothing (a content security policy in each page forbids any load).
//
// The front page holds no script. It shows the leaderboard (in the order given, which is the
// summary's) with each pilot's mean score over its maps, a 95 % bootstrap interval of that
// mean, which pilots' intervals overlap (not separated), its landed / crashed / flying / failed
// counts (failures by kind) and the distribution of its scores on an axis that outliers cannot
// take over; a table of how often each pilot beat each other pilot on the same map; and a
// compact table of the maps, each linked to its page. A map's page (replay/flight_player)
// plays its flights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Replay {

struct Html_Pilot {
    std::string file_name;
    std::string ai_name;
    std::string colour;  // its landers' colour as #rrggbb (Page_Colour); "": none shown
};

struct Html_Result {
    std::size_t pilot = 0;  // index into Html_Report::pilots
    float score = 0.0f;
    std::int32_t state = 0;  // Flying, Crashed, Landed
    std::int64_t steps = 0;
    // A flight whose pilot failed: its kind ("signal", "timeout", ...; "" none), how in words,
    // its pilot log relative to the front page ("" none) and the log's last lines.
    std::string failure_kind;
    std::string failure;
    std::string log_href;
    std::string log_tail;
};

struct Html_Map {
    std::int32_t seed = 0;
    std::uint32_t map_index = 0;
    bool skipped = false;
    std::vector<Html_Result> results;
    std::string replay_href;  // the replay file, relative to the front page; "" none
    std::string page_href;    // the map's own page, relative to the front page; "" none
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
    std::size_t failed = 0;  // flights whose pilot failed (reported as crashed)
    std::vector<std::pair<std::string, std::size_t>> failure_kinds;  // by kind's name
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

// The score axis of the histograms: the quartiles' Tukey fences (three interquartile ranges
// beyond them) within the scores' own range, so that a few far scores do not squeeze the rest;
// scores outside it are counted at its edges.
struct Score_Range {
    double low = 0.0;
    double high = 1.0;
};
Score_Range Robust_Range(const Html_Report& report);

// Pilots whose intervals overlap pilot p's (indices into pilots, in order): the data does not
// separate their means.
std::vector<std::size_t> Not_Separated(const std::vector<Pilot_Stats>& stats, std::size_t p);

// The front page.
std::string Html_Page(const Html_Report& report);

// The style sheet the pages share.
const char* Html_Page_Style();

// The footer of every page: the provenance, "" when there is none.
std::string Html_Footer(const Html_Report& report);

// The pages' palette: 20 colours at least Palette_Min_Distance apart in CIELAB (CIE76 Delta
// E*ab) and readable on the dark cave; colour i % 20 for lander i.
constexpr std::size_t Palette_Size = 20;
constexpr double Palette_Min_Distance = 35.0;
std::string Page_Colour(std::size_t lander);

// A lander colour (components 0..1) as #rrggbb.
std::string Hex_Colour(const float (&colour)[4]);

// The state's name ("flying", "crashed", "landed"; "unknown" otherwise).
const char* State_Name(std::int32_t state);

// Text for an attribute value (a title) that keeps its line breaks; otherwise as Html_Escape.
std::string Title_Escape(const std::string& text);

// The whole text cut to at most `width` characters with an ellipsis, in a span whose title
// holds the whole text (names cut for the layout).
std::string Cut_Name(const std::string& text, std::size_t width);

// Text made safe for HTML text and attribute values (& < > " ' escaped; control characters
// become spaces; bytes that are not UTF-8 become U+FFFD).
std::string Html_Escape(const std::string& text);

// The text as valid UTF-8: each byte that does not begin a well-formed sequence (overlong,
// a surrogate, above U+10FFFF, cut short, or a stray continuation byte) becomes U+FFFD.
std::string Valid_Utf8(const std::string& text);
// The length of the well-formed UTF-8 sequence at text[at], 0 when there is none.
std::size_t Utf8_Sequence_Length(const std::string& text, std::size_t at);

}  // namespace Replay
