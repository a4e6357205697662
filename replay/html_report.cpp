/*
 * Turns a finished contest's report into the front page and supplies the text, colour and naming
 * helpers that map pages use too. Html_Page first derives one score axis for the whole report and
 * the statistics of each pilot, then writes the leaderboard, the head-to-head table and the maps
 * table from them. Pilots are identified by their index in report.pilots, and the number shown is
 * that index plus one. Nothing is stored between calls, and the bootstrap draws from a generator
 * seeded by the pilot's file name, so the same report gives the same page. Raw text is repaired to
 * valid UTF-8 and escaped where it enters the markup.
 */
#include "replay/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "contest/contest.h"
#include "platform/random.h"

namespace Replay {

namespace {

// With 20 units kept free at each end, the 24 bins share 160 of the 200 units, about 6.67 each.
constexpr int Histogram_Bins = 24;
constexpr int Histogram_Width = 200;
constexpr int Histogram_Height = 36;
constexpr int Histogram_Edge = 20;  // room at each end for the counts beyond the axis

// The format must consume exactly one double. Longer output is cut to the buffer.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Number(double value) { return Format("%.2f", value); }

// Hashes the name byte by byte, relying on unsigned wrap-around. The cast makes a byte above 127
// count the same whether char is signed or not, so a name gives the same seed on different
// platforms.
std::uint64_t Name_Seed(const std::string& name) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

// Scores come in the order of the maps, and that order matters: the bootstrap picks them by index.
// A map the pilot has no result on adds nothing, not a zero.
std::vector<float> Scores_Of(const Html_Report& report, std::size_t pilot) {
    std::vector<float> scores;
    for (const Html_Map& map : report.maps)
        for (const Html_Result& r : map.results)
            if (r.pilot == pilot) scores.push_back(r.score);
    return scores;
}

// Points into the report, so it is valid only as long as the map's results stay unchanged. Null
// means the pilot has no result on this map; of several, the first counts.
const Html_Result* Result_Of(const Html_Map& map, std::size_t pilot) {
    for (const Html_Result& r : map.results)
        if (r.pilot == pilot) return &r;
    return nullptr;
}

// Greedy farthest-point picks in CIELAB from a 16-level sRGB grid, lightness 50 to 92 so that
// every colour reads on the dark cave and beside its label: the least CIE76 distance between
// two of them is 36.6.
constexpr const char* Palette[Palette_Size] = {
    "#ee3333", "#00ff00", "#0077ff", "#00ffff", "#ffdd55", "#ff00cc", "#ffbbdd",
    "#338833", "#0088bb", "#aa7744", "#00ff99", "#ddeebb", "#ff8800", "#aa44ff",
    "#ee4488", "#88cc00", "#aa55bb", "#668877", "#aaaaff", "#888800"};

// Draws one pilot's scores on the axis shared by the report, which makes the pictures of different
// rows comparable. Later elements cover earlier ones: the interval's band lies at the back, then
// the bars, then the mean.
std::string Histogram_Svg(const std::vector<float>& scores, const Pilot_Stats& stats,
                          const Score_Range& range) {
    int bins[Histogram_Bins] = {};
    // Starts at 1 so that the division for the bar heights stays defined when no score falls in a
    // bin.
    int tallest = 1;
    int below = 0;
    int above = 0;
    const double span = range.high - range.low;
    for (float s : scores) {
        if (!std::isfinite(s)) continue;  // no bin holds it, and it converts to no int
        if (s < range.low) {
            ++below;
            continue;
        }
        if (s > range.high) {
            ++above;
            continue;
        }
        // The top of the axis would land in a bin that does not exist: on an axis from 0 to 120 a
        // score of 50 goes to bin 10, while 120 gives 24 and is held to bin 23.
        const double at = std::clamp((s - range.low) / span * Histogram_Bins, 0.0,
                                     static_cast<double>(Histogram_Bins - 1));
        const int b = static_cast<int>(at);
        tallest = std::max(tallest, ++bins[b]);
    }
    // Maps a score to the drawing, the middle of the axis to 20 + 0.5 * 160 = 100. A mean or
    // interval end beyond the axis is held at its edge, clear of the margins where the outlier
    // counts stand.
    const auto x_of = [&](double v) {
        return Histogram_Edge + std::clamp((v - range.low) / span, 0.0, 1.0) *
                                    (Histogram_Width - 2 * Histogram_Edge);
    };
    std::string svg = "<svg class=\"hist\" width=\"" + std::to_string(Histogram_Width) +
                      "\" height=\"" + std::to_string(Histogram_Height) + "\" viewBox=\"0 0 " +
                      std::to_string(Histogram_Width) + " " + std::to_string(Histogram_Height) +
                      "\" role=\"img\"><title>score distribution</title>";
    // At least one unit wide, so that an interval whose ends coincide can still be seen.
    svg += "<rect class=\"ci\" x=\"" + Number(x_of(stats.low)) + "\" y=\"0\" width=\"" +
           Number(std::max(1.0, x_of(stats.high) - x_of(stats.low))) + "\" height=\"" +
           std::to_string(Histogram_Height) + "\"/>";
    const double bar = static_cast<double>(Histogram_Width - 2 * Histogram_Edge) / Histogram_Bins;
    for (int b = 0; b < Histogram_Bins; ++b) {
        if (bins[b] == 0) continue;
        // Heights are relative to this pilot's fullest bin, which gets 32 of the 36 units; they
        // show the shape of the spread and are not to be compared in count between rows.
        const double h = (Histogram_Height - 4) * static_cast<double>(bins[b]) / tallest;
        // A unit less in width and half a unit of offset leave a gap between neighbouring bars.
        // The hover text gives the count.
        svg += "<rect class=\"bar\" x=\"" + Number(Histogram_Edge + b * bar + 0.5) + "\" y=\"" +
               Number(Histogram_Height - h) + "\" width=\"" + Number(bar - 1.0) + "\" height=\"" +
               Number(h) + "\"><title>" + std::to_string(bins[b]) + "</title></rect>";
    }
    // Scores beyond the axis: a count at each edge.
    if (below > 0)
        svg += "<text class=\"out below\" x=\"1\" y=\"" + std::to_string(Histogram_Height / 2 + 4) +
               "\"><title>" + std::to_string(below) + " below " + Number(range.low) +
               "</title>&#9664;" + std::to_string(below) + "</text>";
    // Anchored at its end, so that a longer count grows inwards and is not cut off at the right
    // edge.
    if (above > 0)
        svg += "<text class=\"out above\" x=\"" + std::to_string(Histogram_Width - 1) + "\" y=\"" +
               std::to_string(Histogram_Height / 2 + 4) + "\" text-anchor=\"end\"><title>" +
               std::to_string(above) + " above " + Number(range.high) + "</title>" +
               std::to_string(above) + "&#9654;</text>";
    const std::string mean_x = Number(x_of(stats.mean));
    svg += "<line class=\"mean\" x1=\"" + mean_x + "\" x2=\"" + mean_x + "\" y1=\"0\" y2=\"" +
           std::to_string(Histogram_Height) + "\"/></svg>";
    return svg;
}

// Column widths in characters at which names are cut.
constexpr std::size_t Name_Width = 24;
constexpr std::size_t File_Width = 20;

// The colour goes into an attribute and is escaped for it. An empty one leaves the style out, and
// the page's own style then decides.
std::string Swatch(const Html_Pilot& pilot, std::size_t row) {
    const std::string style = pilot.colour.empty()
                                  ? std::string()
                                  : " style=\"background:" + Html_Escape(pilot.colour) + "\"";
    return "<span class=\"swatch\"" + style + ">" + std::to_string(row + 1) + "</span>";
}

// "AI name (file)" cut for a narrow column, the whole of both on hover.
std::string Pilot_Label(const Html_Pilot& pilot, std::size_t width) {
    // Joined before cutting, so a long AI name can push the file name out of the visible part. The
    // text is passed on raw, as Cut_Name escapes it.
    const std::string whole = pilot.ai_name + " (" + pilot.file_name + ")";
    return Cut_Name(whole, width);
}

// Html_Page_Style hands the same rules to the map pages, so a change here shows on both kinds of
// page.
const char Style[] = R"(
body { font: 13px/1.35 "DejaVu Sans", sans-serif; margin: 16px; background: #f4f1ea; color: #222; max-width: 1248px; }
h1 { font-size: 21px; margin: 0 0 4px; } h2 { font-size: 16px; margin: 24px 0 8px; }
table { border-collapse: collapse; background: #fff; }
th, td { padding: 3px 7px; border-bottom: 1px solid #ddd; text-align: right; vertical-align: middle; white-space: nowrap; }
th { background: #e8e2d6; white-space: normal; } td.name, th.name { text-align: left; }
.swatch { display: inline-block; min-width: 20px; padding: 0 2px; border: 1px solid #555; text-align: center; font-size: 11px; font-weight: bold; color: #000; }
svg.hist .bar { fill: #6b7fa8; } svg.hist .ci { fill: #f1d9a6; } svg.hist .mean { stroke: #b0351e; stroke-width: 2; }
svg.hist .out { font-size: 10px; fill: #b0351e; }
td.sep { color: #b0351e; } .tie { color: #b0351e; font-weight: bold; margin-left: 2px; } .kinds { font-size: 11px; color: #555; }
table.pairs td { text-align: center; min-width: 26px; padding: 3px 3px; } table.pairs th { padding: 3px 3px; }
table.maps td { padding: 2px 6px; } .fail { color: #b0351e; }
footer { margin-top: 28px; font-size: 12px; color: #555; } footer th { text-align: left; background: none; }
.muted { color: #777; }
)";

// A failure with a log becomes a link to it, one without a log a plain span; both show the pilot's
// number and the kind. The prefix goes in front of the log's href, for a caller whose page lies in
// another folder.
std::string Failure_Link(const Html_Result& r, std::size_t row, const std::string& prefix,
                         bool with_tail) {
    const std::string text = std::to_string(row + 1) + " " + Html_Escape(r.failure_kind);
    std::string title = r.failure;
    // Cut before escaping, so no entity is split; a character split at byte 200 becomes
    // replacement characters later. The log's tail is added after the cut and so is not shortened.
    if (title.size() > 200) title = title.substr(0, 200) + "...";
    if (with_tail && !r.log_tail.empty()) title += "\n" + r.log_tail;
    if (r.log_href.empty())
        return "<span class=\"fail\" title=\"" + Title_Escape(title) + "\">" + text + "</span>";
    return "<a class=\"fail log\" href=\"" + Html_Escape(prefix + r.log_href) + "\" title=\"" +
           Title_Escape(title) + "\">" + text + "</a>";
}

}  // namespace

// Takes a plain integer, so a value that is no known state still gets a name. The player's script
// has the same words in a list indexed by the state's number, and the two must agree.
const char* State_Name(std::int32_t state) {
    // The contest's names, as the page writes them: in lower case.
    switch (state) {
        case Game_State::Flying:
            return "flying";
        case Game_State::Crashed:
            return "crashed";
        case Game_State::Landed:
            return "landed";
    }
    return "unknown";
}

// The colours repeat once the palette is used up, so from then on only the number tells two
// landers apart.
std::string Page_Colour(std::size_t lander) { return Palette[lander % Palette_Size]; }

// The fourth component is ignored. Each of the others is held to 0 to 1, so it takes exactly two
// digits and the text fits its 8 bytes with the terminator: 0.5 gives 127.5, rounded to 128,
// written 80.
std::string Hex_Colour(const float (&c)[4]) {
    char text[8];
    const auto byte = [](float v) {
        const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<unsigned>(std::lround(clamped * 255.0f));
    };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c[0]), byte(c[1]), byte(c[2]));
    return text;
}

// Finds one score axis for all pilots and maps that a few extreme scores cannot stretch at will.
// Scores that are not finite are left out, because they would spoil the sorting and the limits.
Score_Range Robust_Range(const Html_Report& report) {
    std::vector<double> scores;
    for (const Html_Map& map : report.maps)
        for (const Html_Result& r : map.results)
            if (std::isfinite(r.score)) scores.push_back(r.score);
    if (scores.empty()) return Score_Range{};
    std::sort(scores.begin(), scores.end());
    // Picks the sorted value at a share of the way, rounding the place down: for ten scores a
    // share of 0.25 gives 2.25 and so index 2. It needs at least one score, hence the return
    // above.
    const auto at = [&](double share) {
        return scores[static_cast<std::size_t>(share * static_cast<double>(scores.size() - 1))];
    };
    // Tukey's fences; when the middle half is one value, the 5th to 95th percentiles' spread.
    double spread = at(0.75) - at(0.25);
    // Dividing by three cancels the factor of three below, so the axis reaches one whole 5 to 95
    // spread to each side.
    if (spread <= 0.0) spread = (at(0.95) - at(0.05)) / 3.0;
    // Quartiles of 40 and 60 give fences at -20 and 120. They are then pulled in to the least and
    // greatest score, so the axis has no empty stretch beyond the data.
    Score_Range range{std::max(scores.front(), at(0.25) - 3.0 * spread),
                      std::min(scores.back(), at(0.75) + 3.0 * spread)};
    // When the scores are all equal, the axis would have no length and the histogram would divide
    // by zero; a lone value of 50 gets the axis 49 to 51.
    if (range.high - range.low < 1e-6) {
        range.low -= 1.0;
        range.high += 1.0;
    }
    return range;
}

// Lists the other pilots whose interval overlaps that of p, in row order. The relation holds both
// ways: if q is listed for p, p is listed for q.
std::vector<std::size_t> Not_Separated(const std::vector<Pilot_Stats>& stats, std::size_t p) {
    std::vector<std::size_t> overlapping;
    // A pilot without maps has no interval to compare, so it gets an empty list and appears in no
    // other.
    if (p >= stats.size() || stats[p].maps == 0) return overlapping;
    for (std::size_t q = 0; q < stats.size(); ++q) {
        if (q == p || stats[q].maps == 0) continue;
        // Intervals that only touch count as overlapping: 10 to 20 and 20 to 30 are not separated.
        if (stats[q].low <= stats[p].high && stats[p].low <= stats[q].high)
            overlapping.push_back(q);
    }
    return overlapping;
}

// Html_Escape turns a line break into a space, so the text is escaped line by line and the breaks
// are put back as character references. These are added after escaping, or their ampersand would
// be escaped too.
std::string Title_Escape(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        out += Html_Escape(text.substr(from, at - from)) + "&#10;";
        from = at + 1;
    }
    // The rest after the last break, or the whole text when there is none.
    return out + Html_Escape(text.substr(from));
}

// Counts code points, not bytes, and returns finished markup that must not be escaped again. The
// width must be at least 1.
std::string Cut_Name(const std::string& raw, std::size_t width) {
    // Repaired before the loop: on an invalid byte the sequence length would be 0 and the loop
    // would never move on.
    const std::string text = Valid_Utf8(raw);
    std::size_t characters = 0;
    std::size_t cut = std::string::npos;
    for (std::size_t at = 0; at < text.size(); at += Utf8_Sequence_Length(text, at)) {
        // Remembers where the last visible place starts, as the ellipsis takes it. With a width of
        // 4, "abcdef" is cut at byte 3 and shown as "abc" and the ellipsis, while "abcd" stays
        // whole.
        if (characters == width - 1) cut = at;
        ++characters;
    }
    const std::string shown = characters <= width ? text : text.substr(0, cut) + "\xE2\x80\xA6";
    return "<span class=\"cut\" title=\"" + Html_Escape(text) + "\">" + Html_Escape(shown) +
           "</span>";
}

const char* Html_Page_Style() { return Style; }

// A report without provenance gets no footer at all, so callers can append the result without
// asking.
std::string Html_Footer(const Html_Report& report) {
    if (report.provenance.empty()) return "";
    std::string footer = "<footer><table class=\"provenance\">";
    for (const auto& [label, value] : report.provenance)
        footer += "<tr><th>" + Html_Escape(label) + "</th><td class=\"name\">" +
                  Html_Escape(value) + "</td></tr>";
    return footer + "</table></footer>\n";
}

// Gives the length in bytes, 1 to 4, of the well-formed sequence that starts at this byte, or 0
// when none does. Callers that step by the result must handle 0 themselves.
std::size_t Utf8_Sequence_Length(const std::string& text, std::size_t at) {
    // A byte beyond the end reads as 0, which cannot continue a sequence, so one cut off by the
    // end of the text counts as invalid without reading past it.
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned c = byte(at);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;  // the range of the second byte
    // C0 and C1 are missing from the lead bytes because they could only begin overlong forms of
    // ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;   // not overlong
        if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;   // not overlong
        if (c == 0xF4) high = 0x8F;  // not above U+10FFFF
    } else {
        // A continuation byte with no lead before it ends up here, as do C0, C1 and F5 to FF.
        return 0;
    }
    // Only the second byte has a range that depends on the lead byte; the third and fourth may be
    // anything from 80 to BF.
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// Copies well-formed sequences and puts U+FFFD in place of each byte that starts none. Text that
// is already valid comes back unchanged, so repairing twice does no harm.
std::string Valid_Utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8_Sequence_Length(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Moves on by one byte only, so that a good character right after a bad byte is kept.
            // A three-byte character that lost its last byte gives two replacements.
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

// Both kinds of quote are replaced, so the result fits element text and quoted attributes alike.
// Apply it once only: a second pass would turn "&amp;" into "&amp;amp;".
std::string Html_Escape(const std::string& raw) {
    const std::string text = Valid_Utf8(raw);
    std::string out;
    out.reserve(text.size());
    for (char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // Control characters, tabs and line breaks among them, become spaces. The bytes of
                // longer UTF-8 sequences are 80 or above and pass through untouched.
                out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
        }
    }
    return out;
}

// The pilot must be a valid index into report.pilots, whose file name seeds the generator. The
// counts come from the results per map, the mean and its interval from the scores.
Pilot_Stats Compute_Pilot_Stats(const Html_Report& report, std::size_t pilot) {
    Pilot_Stats stats;
    const std::vector<float> scores = Scores_Of(report, pilot);
    // An ordered map, so the kinds are listed by name and not in the order they occurred.
    std::map<std::string, std::size_t> kinds;
    for (const Html_Map& map : report.maps) {
        if (const Html_Result* r = Result_Of(map, pilot)) {
            if (!r->failure_kind.empty()) {
                // Failures are counted beside the end states, not instead of them: a failed flight
                // that crashed adds to both. The columns of the leaderboard therefore need not add
                // up to the number of maps.
                ++stats.failed;
                ++kinds[r->failure_kind];
            }
            if (r->state == Game_State::Landed)
                ++stats.landed;
            else if (r->state == Game_State::Crashed)
                ++stats.crashed;
            else
                ++stats.flying;
        }
    }
    stats.failure_kinds.assign(kinds.begin(), kinds.end());
    stats.maps = scores.size();
    // Without scores the mean would divide by zero and the draw below would take a remainder by
    // zero.
    if (scores.empty()) return stats;
    double sum = 0.0;
    for (float s : scores) sum += s;
    const double n = static_cast<double>(scores.size());
    stats.mean = sum / n;

    // Seeding by file name makes the interval repeatable and independent of the pilot's rank.
    Orvane::Platform::Splitmix64 generator(Name_Seed(report.pilots[pilot].file_name));
    std::vector<double> means;
    means.reserve(Bootstrap_Resamples);
    // Each round draws as many scores as there are, with repetition, and keeps their mean. The
    // spread of these means shows how far the mean would move with another set of maps.
    for (int b = 0; b < Bootstrap_Resamples; ++b) {
        double resample = 0.0;
        for (std::size_t i = 0; i < scores.size(); ++i)
            resample += scores[generator.Next() % scores.size()];
        means.push_back(resample / n);
    }
    std::sort(means.begin(), means.end());
    // Cuts an equal share from both ends of the sorted means. With 1000 resamples these would be
    // the indices 25 and 974, leaving 25 means outside on each side.
    stats.low = means[static_cast<std::size_t>(Bootstrap_Resamples * 0.025)];
    stats.high = means[static_cast<std::size_t>(Bootstrap_Resamples * 0.975) - 1];
    return stats;
}

// Counts from the side of a. Its losses are not stored: they are what remains of the shared maps
// after wins and ties.
Pairing Compare_Pilots(const Html_Report& report, std::size_t a, std::size_t b) {
    Pairing pairing;
    for (const Html_Map& map : report.maps) {
        const Html_Result* ra = Result_Of(map, a);
        const Html_Result* rb = Result_Of(map, b);
        // A map that only one of the two flew says nothing about the pair and is left out of the
        // total as well.
        if (!ra || !rb) continue;
        ++pairing.shared;
        if (ra->score > rb->score)
            ++pairing.wins;
        else if (ra->score == rb->score)
            ++pairing.ties;
    }
    return pairing;
}

// Writes the whole front page. It holds no script, and its policy allows none; only inline styles
// are let through.
std::string Html_Page(const Html_Report& report) {
    const Score_Range range = Robust_Range(report);
    // All statistics are computed before the first row is written, since a row also compares its
    // pilot with those further down.
    std::vector<Pilot_Stats> stats;
    stats.reserve(report.pilots.size());
    for (std::size_t p = 0; p < report.pilots.size(); ++p)
        stats.push_back(Compute_Pilot_Stats(report, p));
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
        Html_Escape(report.title) + "</title><style>" + Style + "</style></head><body>\n";
    page += "<h1>" + Html_Escape(report.title) + "</h1><p class=\"muted\">" +
            std::to_string(report.maps.size()) + " maps, " + std::to_string(report.pilots.size()) +
            " pilots. Interval: 95 % percentile bootstrap of the mean over the maps (" +
            std::to_string(Bootstrap_Resamples) +
            " resamples); pilots whose intervals overlap are not separated by these maps. "
            "Score axis " +
            Number(range.low) + " to " + Number(range.high) +
            " (three interquartile ranges beyond the quartiles); the scores beyond it are "
            "counted at its ends.</p>\n";

    page +=
        "<h2>Leaderboard</h2><table class=\"leaderboard\"><thead><tr><th>#</th>"
        "<th class=\"name\">pilot</th><th class=\"name\">file</th><th>maps</th>"
        "<th>mean score</th><th>95 % interval</th><th class=\"name\">not separated from</th>"
        "<th>landed</th><th>crashed</th><th>failed</th><th>flying</th><th>scores</th></tr>"
        "</thead><tbody>\n";
    for (std::size_t p = 0; p < report.pilots.size(); ++p) {
        const Pilot_Stats& s = stats[p];
        const Html_Pilot& pilot = report.pilots[p];
        std::string overlaps;
        // Rows are named by the numbers on their swatches, so index 0 appears as 1.
        for (std::size_t q : Not_Separated(stats, p))
            overlaps += (overlaps.empty() ? "" : ", ") + std::to_string(q + 1);
        std::string kinds;
        for (const auto& [kind, count] : s.failure_kinds)
            kinds += (kinds.empty() ? "" : ", ") + Html_Escape(kind) + " " + std::to_string(count);
        // Equal means rank apart only by the summary's order: say so beside the rank.
        std::string tied;
        for (std::size_t q = 0; q < stats.size(); ++q)
            if (q != p && s.maps > 0 && stats[q].maps > 0 && stats[q].mean == s.mean)
                tied += (tied.empty() ? "" : ", ") + std::to_string(q + 1);
        // Exactly equal means are marked. Each of the tied rows gets the mark and names the
        // others.
        const std::string tie_mark =
            tied.empty() ? std::string()
                         : "<span class=\"tie\" title=\"the same mean as " + tied + "\">=</span>";
        // Swatch, Cut_Name and Histogram_Svg return finished markup and go in as they are; the
        // kinds were escaped while they were joined.
        page += "<tr><td>" + Swatch(pilot, p) + tie_mark + "</td><td class=\"name pilot\">" +
                Cut_Name(pilot.ai_name, Name_Width) + "</td><td class=\"name file\">" +
                Cut_Name(pilot.file_name, File_Width) + "</td><td>" + std::to_string(s.maps) +
                "</td><td class=\"mean\">" + Number(s.mean) + "</td><td>" + Number(s.low) + " to " +
                Number(s.high) + "</td><td class=\"name sep\">" +
                (overlaps.empty() ? std::string() : Cut_Name(overlaps, 14)) + "</td><td>" +
                std::to_string(s.landed) + "</td><td>" + std::to_string(s.crashed) +
                "</td><td class=\"failed\">" + std::to_string(s.failed) +
                (kinds.empty() ? std::string() : "<div class=\"kinds\">" + kinds + "</div>") +
                "</td><td>" + std::to_string(s.flying) + "</td><td>" +
                Histogram_Svg(Scores_Of(report, p), s, range) + "</td></tr>\n";
    }
    page += "</tbody></table>\n";

    page +=
        "<h2>Head to head</h2><p class=\"muted\">How often, in per cent of their shared maps, "
        "the pilot of the row scored more than the pilot of the column (a tie counts half).</p>"
        "<table class=\"pairs\"><thead><tr><th class=\"name\"></th>";
    for (std::size_t b = 0; b < report.pilots.size(); ++b)
        page += "<th title=\"" +
                Html_Escape(report.pilots[b].ai_name + " (" + report.pilots[b].file_name + ")") +
                "\">" + Swatch(report.pilots[b], b) + "</th>";
    page += "</tr></thead><tbody>\n";
    for (std::size_t a = 0; a < report.pilots.size(); ++a) {
        page += "<tr><th class=\"name\">" + Swatch(report.pilots[a], a) + " " +
                Pilot_Label(report.pilots[a], 30) + "</th>";
        for (std::size_t b = 0; b < report.pilots.size(); ++b) {
            const Pairing pair = Compare_Pilots(report, a, b);
            // The diagonal gets a dash, and so does a pair with no map in common, which would
            // otherwise divide by zero.
            if (a == b || pair.shared == 0) {
                page += "<td class=\"muted\">&ndash;</td>";
                continue;
            }
            // With 3 wins and 2 ties on 8 shared maps the share is (3 + 1) / 8, shown as 50. The
            // mirrored cell counts the same ties as halves too.
            const double share =
                (static_cast<double>(pair.wins) + 0.5 * static_cast<double>(pair.ties)) /
                static_cast<double>(pair.shared);
            page += "<td title=\"" + std::to_string(pair.wins) + " wins, " +
                    std::to_string(pair.ties) + " ties of " + std::to_string(pair.shared) +
                    " maps\">" + Format("%.0f", share * 100.0) + "</td>";
        }
        page += "</tr>\n";
    }
    page += "</tbody></table>\n";

    page +=
        "<h2>Maps</h2><table class=\"maps\"><thead><tr><th>map</th><th>seed</th>"
        "<th class=\"name\">flights</th><th class=\"name\">best</th><th>score</th>"
        "<th>landed</th><th>crashed</th><th>flying</th><th class=\"name\">failed</th></tr>"
        "</thead><tbody>\n";
    for (const Html_Map& map : report.maps) {
        // Stays null for a map without results, and the cells for the best pilot and score are
        // then left empty.
        const Html_Result* best = nullptr;
        std::size_t counts[3] = {};
        std::string failures;
        for (const Html_Result& r : map.results) {
            // Only a strictly higher score replaces the best, so of equal ones the first in the
            // results is named.
            if (!best || r.score > best->score) best = &r;
            // The state is used as an index, so a value outside 0 to 2 is not counted in any
            // column.
            if (r.state >= 0 && r.state < 3) ++counts[r.state];
            if (!r.failure_kind.empty())
                failures += (failures.empty() ? "" : " ") + Failure_Link(r, r.pilot, "", false);
        }
        std::string links;
        // The hrefs are relative to this page and need no change here, unlike on the map pages. A
        // map may have a page, a replay, both or neither.
        if (!map.page_href.empty())
            links += "<a class=\"play\" href=\"" + Html_Escape(map.page_href) + "\">play</a>";
        if (!map.replay_href.empty())
            links += std::string(links.empty() ? "" : " ") + "<a class=\"replay\" href=\"" +
                     Html_Escape(map.replay_href) + "\" download>replay</a>";
        // A result may name a row that the report lacks. Its score is still shown, but the name is
        // left out instead of reading past the pilots.
        const bool named = best && best->pilot < report.pilots.size();
        page += "<tr><td>" + std::to_string(map.map_index) + "</td><td>" +
                std::to_string(map.seed) + "</td><td class=\"name\">" + links +
                (map.skipped ? " <span class=\"muted\">skipped</span>" : "") +
                "</td><td class=\"name\">" +
                (named ? Swatch(report.pilots[best->pilot], best->pilot) + " " +
                             Pilot_Label(report.pilots[best->pilot], 40)
                       : std::string()) +
                "</td><td>" + (best ? Number(best->score) : std::string()) + "</td><td>" +
                std::to_string(counts[2]) + "</td><td>" + std::to_string(counts[1]) + "</td><td>" +
                std::to_string(counts[0]) + "</td><td class=\"name\">";
        // Already markup from Failure_Link, so it is not escaped again.
        page += failures;
        page += "</td></tr>\n";
    }
    page += "</tbody></table>\n" + Html_Footer(report) + "</body></html>\n";
    return page;
}
}  // namespace Replay
