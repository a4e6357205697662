#include "replay/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Replay {

namespace {

constexpr int Histogram_Bins = 24;
constexpr int Histogram_Width = 240;
constexpr int Histogram_Height = 44;
constexpr int Map_Picture_Size = 200;
constexpr const char* State_Names[] = {"flying", "crashed", "landed"};

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Number(double value) { return Format("%.2f", value); }

const char* State_Name(std::int32_t state) {
    return state >= 0 && state < 3 ? State_Names[state] : "unknown";
}

// splitmix64: small, fast and the same everywhere.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

std::uint64_t Name_Seed(const std::string& name) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

std::vector<float> Scores_Of(const Html_Report& report, std::size_t pilot) {
    std::vector<float> scores;
    for (const Html_Map& map : report.maps)
        for (const Html_Result& r : map.results)
            if (r.pilot == pilot) scores.push_back(r.score);
    return scores;
}

const Html_Result* Result_Of(const Html_Map& map, std::size_t pilot) {
    for (const Html_Result& r : map.results)
        if (r.pilot == pilot) return &r;
    return nullptr;
}

}  // namespace

std::string Hex_Colour(const float (&c)[4]) {
    char text[8];
    const auto byte = [](float v) {
        const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<unsigned>(std::lround(clamped * 255.0f));
    };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c[0]), byte(c[1]), byte(c[2]));
    return text;
}

namespace {

struct Score_Range {
    double low = 0.0;
    double high = 1.0;
};

Score_Range Range_Of(const Html_Report& report) {
    Score_Range range{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    for (const Html_Map& map : report.maps) {
        for (const Html_Result& r : map.results) {
            if (!std::isfinite(r.score)) continue;
            range.low = std::min(range.low, static_cast<double>(r.score));
            range.high = std::max(range.high, static_cast<double>(r.score));
        }
    }
    if (range.low > range.high) return Score_Range{};
    if (range.high - range.low < 1e-6) {
        range.low -= 1.0;
        range.high += 1.0;
    }
    return range;
}

std::string Histogram_Svg(const std::vector<float>& scores, const Pilot_Stats& stats,
                          const Score_Range& range) {
    int bins[Histogram_Bins] = {};
    int tallest = 1;
    const double span = range.high - range.low;
    for (float s : scores) {
        if (!std::isfinite(s)) continue;  // no bin holds it, and it converts to no int
        const double at = std::clamp((s - range.low) / span * Histogram_Bins, 0.0,
                                     static_cast<double>(Histogram_Bins - 1));
        const int b = static_cast<int>(at);
        tallest = std::max(tallest, ++bins[b]);
    }
    const auto x_of = [&](double v) { return (v - range.low) / span * Histogram_Width; };
    std::string svg = "<svg class=\"hist\" width=\"" + std::to_string(Histogram_Width) +
                      "\" height=\"" + std::to_string(Histogram_Height) + "\" viewBox=\"0 0 " +
                      std::to_string(Histogram_Width) + " " + std::to_string(Histogram_Height) +
                      "\" role=\"img\"><title>score distribution</title>";
    svg += "<rect class=\"ci\" x=\"" + Number(x_of(stats.low)) + "\" y=\"0\" width=\"" +
           Number(std::max(1.0, x_of(stats.high) - x_of(stats.low))) + "\" height=\"" +
           std::to_string(Histogram_Height) + "\"/>";
    const double bar = static_cast<double>(Histogram_Width) / Histogram_Bins;
    for (int b = 0; b < Histogram_Bins; ++b) {
        if (bins[b] == 0) continue;
        const double h = (Histogram_Height - 4) * static_cast<double>(bins[b]) / tallest;
        svg += "<rect class=\"bar\" x=\"" + Number(b * bar + 0.5) + "\" y=\"" +
               Number(Histogram_Height - h) + "\" width=\"" + Number(bar - 1.0) + "\" height=\"" +
               Number(h) + "\"><title>" + std::to_string(bins[b]) + "</title></rect>";
    }
    const std::string mean_x = Number(x_of(stats.mean));
    svg += "<line class=\"mean\" x1=\"" + mean_x + "\" x2=\"" + mean_x + "\" y1=\"0\" y2=\"" +
           std::to_string(Histogram_Height) + "\"/></svg>";
    return svg;
}

std::string Points(const std::vector<Point>& path) {
    std::string text;
    for (const Point& p : path) {
        if (!text.empty()) text += ' ';
        text += Format("%.1f", p.x) + "," + Format("%.1f", p.y);
    }
    return text;
}

std::string Map_Svg(const Map_Trace& trace) {
    const double w = trace.view_x1 - trace.view_x0;
    const double h = trace.view_y1 - trace.view_y0;
    std::string svg = "<svg class=\"cave\" width=\"" + std::to_string(Map_Picture_Size) +
                      "\" height=\"" + std::to_string(Map_Picture_Size) + "\" viewBox=\"" +
                      Number(trace.view_x0) + " " + Number(trace.view_y0) + " " + Number(w) + " " +
                      Number(h) + "\" role=\"img\"><title>cave and flights</title>";
    svg += "<rect class=\"rock\" x=\"" + Number(trace.view_x0) + "\" y=\"" + Number(trace.view_y0) +
           "\" width=\"" + Number(w) + "\" height=\"" + Number(h) + "\"/>";
    for (std::size_t i = 0; i + 3 < trace.cells.size(); i += 4) {
        const std::vector<Point> cell(trace.cells.begin() + static_cast<long>(i),
                                      trace.cells.begin() + static_cast<long>(i + 4));
        svg += "<polygon class=\"open\" points=\"" + Points(cell) + "\"/>";
    }
    svg += "<line class=\"pad\" x1=\"" + Number(trace.pad_left.x) + "\" y1=\"" +
           Number(trace.pad_left.y) + "\" x2=\"" + Number(trace.pad_right.x) + "\" y2=\"" +
           Number(trace.pad_right.y) + "\"/>";
    for (const Lander_Trace& lander : trace.landers) {
        if (lander.path.empty()) continue;
        const std::string colour = Hex_Colour(lander.colour);
        svg += "<polyline class=\"path\" stroke=\"" + colour + "\" points=\"" +
               Points(lander.path) + "\"/>";
        const Point& end = lander.path.back();
        const std::string x = Format("%.1f", end.x);
        const std::string y = Format("%.1f", end.y);
        if (lander.state == 1 || lander.failed) {  // crashed: a cross
            svg += "<path class=\"crash\" stroke=\"" + colour + "\" d=\"M" +
                   Format("%.1f", end.x - 3) + " " + Format("%.1f", end.y - 3) +
                   "l6 6m0 -6l-6 6\"/>";
        } else {
            const bool landed = lander.state == 2;
            svg += landed ? "<circle class=\"landed\" cx=\"" : "<circle class=\"flying\" cx=\"";
            svg += x;
            svg += "\" cy=\"";
            svg += y;
            svg += "\" r=\"2.5\" stroke=\"";
            svg += colour;
            svg += "\" fill=\"";
            svg += landed ? colour : std::string("none");
            svg += "\"/>";
        }
    }
    return svg + "</svg>";
}

const char Style[] = R"(
body { font: 14px/1.4 "DejaVu Sans", sans-serif; margin: 24px; background: #f4f1ea; color: #222; }
h1 { font-size: 22px; margin: 0 0 4px; } h2 { font-size: 17px; margin: 28px 0 8px; }
table { border-collapse: collapse; background: #fff; }
th, td { padding: 4px 10px; border-bottom: 1px solid #ddd; text-align: right; vertical-align: middle; }
th { background: #e8e2d6; } td.name, th.name { text-align: left; }
td.swatch span { display: inline-block; width: 12px; height: 12px; border: 1px solid #555; }
svg.hist .bar { fill: #6b7fa8; } svg.hist .ci { fill: #f1d9a6; } svg.hist .mean { stroke: #b0351e; stroke-width: 2; }
table.pairs td { text-align: center; min-width: 56px; }
.maps { display: flex; flex-wrap: wrap; gap: 12px; }
.map { background: #fff; border: 1px solid #ccc; padding: 8px; width: 216px; }
.map h3 { font-size: 13px; margin: 0 0 6px; } .map ol { margin: 6px 0 0; padding-left: 20px; font-size: 12px; }
svg.cave .rock { fill: #7a6650; } svg.cave .open { fill: #2b2622; stroke: #2b2622; stroke-width: 0.6; }
svg.cave .pad { stroke: #e9c46a; stroke-width: 2; } svg.cave .path { fill: none; stroke-width: 1.2; }
svg.cave .crash { stroke-width: 1.6; fill: none; } svg.cave circle { stroke-width: 1.2; }
.muted { color: #777; }
)";

}  // namespace

std::size_t Utf8_Sequence_Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned c = byte(at);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;  // the range of the second byte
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
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

std::string Valid_Utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8_Sequence_Length(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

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
                out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
        }
    }
    return out;
}

Pilot_Stats Compute_Pilot_Stats(const Html_Report& report, std::size_t pilot) {
    Pilot_Stats stats;
    const std::vector<float> scores = Scores_Of(report, pilot);
    for (const Html_Map& map : report.maps) {
        if (const Html_Result* r = Result_Of(map, pilot)) {
            if (r->state == 2)
                ++stats.landed;
            else if (r->state == 1)
                ++stats.crashed;
            else
                ++stats.flying;
        }
    }
    stats.maps = scores.size();
    if (scores.empty()) return stats;
    double sum = 0.0;
    for (float s : scores) sum += s;
    const double n = static_cast<double>(scores.size());
    stats.mean = sum / n;

    Generator generator(Name_Seed(report.pilots[pilot].file_name));
    std::vector<double> means;
    means.reserve(Bootstrap_Resamples);
    for (int b = 0; b < Bootstrap_Resamples; ++b) {
        double resample = 0.0;
        for (std::size_t i = 0; i < scores.size(); ++i)
            resample += scores[generator.Next() % scores.size()];
        means.push_back(resample / n);
    }
    std::sort(means.begin(), means.end());
    stats.low = means[static_cast<std::size_t>(Bootstrap_Resamples * 0.025)];
    stats.high = means[static_cast<std::size_t>(Bootstrap_Resamples * 0.975) - 1];
    return stats;
}

Pairing Compare_Pilots(const Html_Report& report, std::size_t a, std::size_t b) {
    Pairing pairing;
    for (const Html_Map& map : report.maps) {
        const Html_Result* ra = Result_Of(map, a);
        const Html_Result* rb = Result_Of(map, b);
        if (!ra || !rb) continue;
        ++pairing.shared;
        if (ra->score > rb->score)
            ++pairing.wins;
        else if (ra->score == rb->score)
            ++pairing.ties;
    }
    return pairing;
}

std::string Html_Page(const Html_Report& report) {
    const Score_Range range = Range_Of(report);
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
        Html_Escape(report.title) + "</title><style>" + Style + "</style></head><body>\n";
    page += "<h1>" + Html_Escape(report.title) + "</h1><p class=\"muted\">" +
            std::to_string(report.maps.size()) + " maps, " + std::to_string(report.pilots.size()) +
            " pilots. Interval: 95 % percentile bootstrap of the mean over the maps (" +
            std::to_string(Bootstrap_Resamples) + " resamples). Score axis " + Number(range.low) +
            " to " + Number(range.high) + ".</p>\n";

    page +=
        "<h2>Leaderboard</h2><table class=\"leaderboard\"><thead><tr><th>#</th><th></th>"
        "<th class=\"name\">pilot</th><th class=\"name\">file</th><th>maps</th>"
        "<th>mean score</th><th>95 % interval</th><th>landed</th><th>crashed</th>"
        "<th>flying</th><th>scores</th></tr></thead><tbody>\n";
    for (std::size_t p = 0; p < report.pilots.size(); ++p) {
        const Pilot_Stats stats = Compute_Pilot_Stats(report, p);
        const Html_Pilot& pilot = report.pilots[p];
        const std::string swatch =
            pilot.colour.empty()
                ? std::string()
                : "<span style=\"background:" + Html_Escape(pilot.colour) + "\"></span>";
        page += "<tr><td>" + std::to_string(p + 1) + "</td><td class=\"swatch\">" + swatch +
                "</td><td class=\"name pilot\">" + Html_Escape(pilot.ai_name) +
                "</td><td class=\"name file\">" + Html_Escape(pilot.file_name) + "</td><td>" +
                std::to_string(stats.maps) + "</td><td class=\"mean\">" + Number(stats.mean) +
                "</td><td>" + Number(stats.low) + " to " + Number(stats.high) + "</td><td>" +
                std::to_string(stats.landed) + "</td><td>" + std::to_string(stats.crashed) +
                "</td><td>" + std::to_string(stats.flying) + "</td><td>" +
                Histogram_Svg(Scores_Of(report, p), stats, range) + "</td></tr>\n";
    }
    page += "</tbody></table>\n";

    page +=
        "<h2>Head to head</h2><p class=\"muted\">How often the pilot of the row scored more "
        "than the pilot of the column on the same map (a tie counts half).</p>"
        "<table class=\"pairs\"><thead><tr><th class=\"name\"></th>";
    for (const Html_Pilot& pilot : report.pilots)
        page += "<th>" + Html_Escape(pilot.ai_name) + "</th>";
    page += "</tr></thead><tbody>\n";
    for (std::size_t a = 0; a < report.pilots.size(); ++a) {
        page += "<tr><th class=\"name\">" + Html_Escape(report.pilots[a].ai_name) + "</th>";
        for (std::size_t b = 0; b < report.pilots.size(); ++b) {
            const Pairing pair = Compare_Pilots(report, a, b);
            if (a == b || pair.shared == 0) {
                page += "<td class=\"muted\">&ndash;</td>";
                continue;
            }
            const double share =
                (static_cast<double>(pair.wins) + 0.5 * static_cast<double>(pair.ties)) /
                static_cast<double>(pair.shared);
            page += "<td title=\"" + std::to_string(pair.wins) + " wins, " +
                    std::to_string(pair.ties) + " ties of " + std::to_string(pair.shared) +
                    " maps\">" + Format("%.0f %%", share * 100.0) + "</td>";
        }
        page += "</tr>\n";
    }
    page += "</tbody></table>\n";

    page += "<h2>Maps</h2><div class=\"maps\">\n";
    for (const Html_Map& map : report.maps) {
        page += "<div class=\"map\"><h3>Map " + std::to_string(map.map_index) + ", seed " +
                std::to_string(map.seed) + (map.skipped ? ", skipped" : "") + "</h3>";
        if (map.trace) {
            const std::string picture = Map_Svg(*map.trace);
            page += map.replay_href.empty()
                        ? picture
                        : "<a href=\"" + Html_Escape(map.replay_href) + "\">" + picture + "</a>";
        }
        page += "<ol>";
        std::vector<const Html_Result*> order;
        for (const Html_Result& r : map.results) order.push_back(&r);
        std::stable_sort(
            order.begin(), order.end(),
            [](const Html_Result* x, const Html_Result* y) { return x->score > y->score; });
        for (const Html_Result* r : order) {
            const std::string name =
                r->pilot < report.pilots.size() ? report.pilots[r->pilot].ai_name : "?";
            page += "<li>" + Html_Escape(name) + " " + Number(r->score) +
                    " <span class=\"muted\">" + State_Name(r->state) + "</span></li>";
        }
        page += "</ol>";
        if (!map.replay_href.empty())
            page += "<a class=\"replay\" href=\"" + Html_Escape(map.replay_href) + "\">replay</a>";
        page += "</div>\n";
    }
    page += "</div>\n</body></html>\n";
    return page;
}

}  // namespace Replay
