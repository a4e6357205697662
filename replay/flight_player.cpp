/*
 * Builds one map's page as a single HTML string: heading and links, an optional flight player, and
 * a results table sorted by score. When a trace is given, the flights are quantised, delta-coded
 * and packed into base64 text inside a JSON block, which the inline script unpacks, draws and
 * plays in the browser. The C++ and the script are two halves of one format: the alphabet, the
 * five numbers per sample, the JSON keys and the element ids must change on both sides together.
 * The same script string feeds both the page and the hash in its security policy, so the two
 * agree. Text from the report passes through the escaping helpers of the HTML report on its way
 * into the markup.
 */
#include "replay/flight_player.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "contest/simulation.h"
#include "replay/sha256.h"

namespace Replay {

namespace {

// A digit's value is its place in this string. The script holds its own copy as its alphabet; if
// the two differ, the samples decode to wrong numbers with no error.
constexpr const char* Vlq_Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The player: reads the flights from the page's JSON block, draws the cave and the paths,
// moves a numbered marker per lander along its path (linear between samples) and keeps the
// time bar, the clock and every lander's state, speed and fuel in step.
const char Script_Text[] = R"JS(
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("flights").textContent);
  var svgNs = "http://www.w3.org/2000/svg";
  var digits = {};
  var alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (var a = 0; a < alphabet.length; a++) digits[alphabet.charAt(a)] = a;
  function decode(text) {
    var out = [], value = 0, scale = 1;
    for (var i = 0; i < text.length; i++) {
      var d = digits[text.charAt(i)];
      value += (d & 31) * scale;
      if (d & 32) { scale *= 32; continue; }
      out.push(value % 2 ? -(value + 1) / 2 : value / 2);
      value = 0; scale = 1;
    }
    return out;
  }
  function make(name, attributes, parent) {
    var e = document.createElementNS(svgNs, name);
    for (var k in attributes) e.setAttribute(k, attributes[k]);
    parent.appendChild(e);
    return e;
  }
  var dt = data.every * data.step;
  var landers = data.landers.map(function (l) {
    var v = decode(l.samples), n = v.length / 5;
    var s = { x: [], y: [], vx: [], vy: [], fuel: [], t: [], row: l.row, colour: l.colour,
              state: l.state, failed: l.failed, endTime: l.end * data.step };
    var c = [0, 0, 0, 0, 0];
    for (var i = 0; i < n; i++) {
      for (var j = 0; j < 5; j++) c[j] += v[i * 5 + j];
      s.x.push(c[0] * data.position); s.y.push(c[1] * data.position);
      s.vx.push(c[2] * data.velocity); s.vy.push(c[3] * data.velocity);
      s.fuel.push(c[4] * data.fuel);
      s.t.push(i === n - 1 ? s.endTime : i * dt);
    }
    return s;
  });
  var endTime = 0;
  landers.forEach(function (l) { endTime = Math.max(endTime, l.endTime); });

  var svg = document.getElementById("cave");
  var view = data.view;
  make("rect", { "class": "rock", x: view[0], y: view[1], width: view[2] - view[0],
                 height: view[3] - view[1] }, svg);
  var cells = data.cells;
  for (var c = 0; c + 7 < cells.length; c += 8) {
    var points = [];
    for (var k = 0; k < 8; k += 2)
      points.push(cells[c + k] * data.position + "," + cells[c + k + 1] * data.position);
    make("polygon", { "class": "open", points: points.join(" ") }, svg);
  }
  var pad = data.pad;
  make("line", { "class": "pad", x1: pad[0], y1: pad[1], x2: pad[2], y2: pad[3] }, svg);
  var markers = landers.map(function (l, i) {
    var points = [];
    for (var p = 0; p < l.x.length; p++) points.push(l.x[p].toFixed(1) + "," + l.y[p].toFixed(1));
    make("polyline", { "class": "trail", stroke: l.colour, points: points.join(" ") }, svg);
    var last = l.x.length - 1;
    var end = make("text", { "class": "end-label", x: l.x[last], y: l.y[last], fill: l.colour },
                   svg);
    end.textContent = String(l.row + 1);
    var g = make("g", { "class": "lander", id: "lander-" + i, "data-row": l.row }, svg);
    var dot = make("circle", { fill: l.colour, stroke: "#000" }, g);
    var label = make("text", { "class": "label", fill: l.colour }, g);
    label.textContent = String(l.row + 1);
    return { dot: dot, label: label, end: end, endX: l.x[last], endY: l.y[last] };
  });

  var bar = document.getElementById("time");
  var clock = document.getElementById("clock");
  var play = document.getElementById("play");
  var speed = document.getElementById("speed");
  var follow = document.getElementById("follow");
  bar.max = endTime.toFixed(2);
  var now = 0, playing = false, last = null;
  var stateNames = ["flying", "crashed", "landed"];

  function at(l, t) {
    var n = l.t.length, i = 0;
    if (t >= l.t[n - 1]) i = n - 1;
    else {
      i = Math.min(n - 2, Math.floor(t / dt));
      while (i > 0 && l.t[i] > t) i--;
      while (i < n - 2 && l.t[i + 1] <= t) i++;
    }
    if (i >= n - 1) return { x: l.x[i], y: l.y[i], vx: l.vx[i], vy: l.vy[i], fuel: l.fuel[i] };
    var f = (t - l.t[i]) / (l.t[i + 1] - l.t[i]);
    function mix(a) { return a[i] + (a[i + 1] - a[i]) * f; }
    return { x: mix(l.x), y: mix(l.y), vx: mix(l.vx), vy: mix(l.vy), fuel: mix(l.fuel) };
  }
  function draw() {
    clock.textContent = now.toFixed(2) + " s";
    bar.value = now.toFixed(2);
    var focus = Number(follow.value);
    // Markers and labels keep their size on screen whatever the view's scale.
    var following = focus >= 0 && focus < landers.length;
    var unit = (following ? Math.max(80, (view[2] - view[0]) / 4) : view[2] - view[0]) /
               svg.clientWidth;
    landers.forEach(function (l, i) {
      var p = at(l, now);
      var m = markers[i];
      m.dot.setAttribute("cx", p.x);
      m.dot.setAttribute("cy", p.y);
      m.dot.setAttribute("r", 4 * unit);
      m.dot.setAttribute("stroke-width", unit);
      m.label.setAttribute("x", p.x + 5 * unit);
      m.label.setAttribute("y", p.y - 5 * unit);
      m.end.setAttribute("x", m.endX + 3 * unit);
      m.end.setAttribute("y", m.endY + 10 * unit);
      [m.label, m.end].forEach(function (t) {
        t.setAttribute("font-size", 11 * unit);
        t.setAttribute("stroke-width", 2.5 * unit);
      });
      var ended = now >= l.endTime;
      var state = ended ? stateNames[l.state] || "unknown" : "flying";
      if (ended && l.failed) state += " (failed)";
      document.getElementById("state-" + i).textContent = state;
      document.getElementById("speed-" + i).textContent = Math.hypot(p.vx, p.vy).toFixed(1);
      document.getElementById("fuel-" + i).textContent = p.fuel.toFixed(2);
      if (focus === i) {
        var w = Math.max(80, (view[2] - view[0]) / 4);
        svg.setAttribute("viewBox", (p.x - w / 2) + " " + (p.y - w / 2) + " " + w + " " + w);
      }
    });
    if (!following)
      svg.setAttribute("viewBox", view[0] + " " + view[1] + " " + (view[2] - view[0]) + " " +
                       (view[3] - view[1]));
  }
  function frame(stamp) {
    if (!playing) return;
    if (last !== null) now = Math.min(endTime, now + (stamp - last) / 1000 * Number(speed.value));
    last = stamp;
    draw();
    if (now >= endTime) { setPlaying(false); return; }
    requestAnimationFrame(frame);
  }
  function setPlaying(on) {
    playing = on;
    play.textContent = on ? "pause" : "play";
    last = null;
    if (on) {
      if (now >= endTime) now = 0;
      requestAnimationFrame(frame);
    }
  }
  play.addEventListener("click", function () { setPlaying(!playing); });
  bar.addEventListener("input", function () { now = Number(bar.value); draw(); });
  follow.addEventListener("change", draw);
  draw();
  document.body.setAttribute("data-player", "ready");
})();
)JS";

// Appended after the shared page style, so these rules win where both match equally. The
// non-scaling strokes keep their width on screen while the script changes the viewBox; text has no
// such rule, so the script resizes it on each draw.
const char Map_Style[] = R"(
.player { margin: 8px 0; display: flex; gap: 12px; align-items: center; flex-wrap: wrap; }
.player input[type=range] { width: 420px; }
.stage { display: flex; gap: 16px; align-items: flex-start; }
svg#cave { background: #7a6650; border: 1px solid #555; }
svg#cave .rock { fill: #7a6650; }
svg#cave .open { fill: #2b2622; stroke: #2b2622; stroke-width: 1px; vector-effect: non-scaling-stroke; }
svg#cave .pad { stroke: #e9c46a; stroke-width: 4px; vector-effect: non-scaling-stroke; }
svg#cave .trail { fill: none; stroke-width: 1.5px; stroke-opacity: 0.6; vector-effect: non-scaling-stroke; }
svg#cave text { font-family: sans-serif; font-weight: bold; paint-order: stroke; stroke: #000; }
svg#cave text.end-label { opacity: 0.8; }
table.readout td.num { font-variant-numeric: tabular-nums; min-width: 52px; }
)";

// Two decimals serve for the view, the pad and the scores; the sample units go through Exact
// instead, since the script multiplies by them.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Seventeen significant digits bring a double back unchanged when it is parsed, so 0.1 is written
// as 0.10000000000000001 and the script multiplies by the very quantum used here.
std::string Exact(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Turns a value into a whole number of quanta: 12.34 at a quantum of 0.1 gives 123, which the
// script shows as 12.3. A NaN or an infinity becomes 0, as it has no integer form.
std::int64_t Quantise(double value, double quantum) {
    if (!std::isfinite(value)) return 0;
    const double q = std::round(value / quantum);
    // The bound keeps the cast to an integer defined. It also keeps the script exact: two clamped
    // values differ by at most 2e15, zigzag doubles that to 4e15, and a JavaScript number holds
    // integers exactly up to about 9e15.
    return static_cast<std::int64_t>(std::clamp(q, -1e15, 1e15));
}

// A colour as it may stand in the JSON block: #rrggbb or nothing.
std::string Safe_Colour(const std::string& colour) {
    // Anything but a hash sign and six hex digits turns white, an empty colour included. The
    // result goes unescaped into a JSON string, so no quote or angle bracket may get through.
    if (colour.size() != 7 || colour[0] != '#') return "#ffffff";
    for (std::size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(colour[i]))) return "#ffffff";
    // Upper and lower case digits both pass and are kept as given.
    return colour;
}

// A map page's link to a sibling: its file name in the same folder.
std::string Sibling(const std::string& href) {
    // For example "maps/map_3.html" becomes "map_3.html"; an href without a slash is already a
    // bare file name and stays as it is.
    const std::size_t slash = href.rfind('/');
    return slash == std::string::npos ? href : href.substr(slash + 1);
}

// A link of the report (relative to the front page) as seen from a map page one folder down.
std::string From_Map_Page(const std::string& href) {
    // An empty href stays empty and one from the root stays valid from any folder; "logs/a.txt"
    // becomes "../logs/a.txt".
    if (href.empty() || href[0] == '/') return href;
    return "../" + href;
}

// Writes the object that the script parses on start. flights.trace must not be null: Html_Map_Page
// calls this only when it has a player to show.
std::string Flights_Json(const Html_Report& report, const Map_Page_Flights& flights) {
    const Map_Trace& trace = *flights.trace;
    // The script multiplies step by every to get the seconds between two samples, so every must be
    // the interval the trace was really taken at, or the flights play at the wrong pace.
    std::string json =
        "{\"step\":" + Exact(Game_State::SIM_STEP) + ",\"every\":" + std::to_string(flights.every) +
        ",\"position\":" + Exact(Position_Quantum) + ",\"velocity\":" + Exact(Velocity_Quantum) +
        ",\"fuel\":" + Exact(Fuel_Quantum) + ",\"view\":[" + Number(trace.view_x0) + "," +
        Number(trace.view_y0) + "," + Number(trace.view_x1) + "," + Number(trace.view_y1) +
        "],\"pad\":[" + Number(trace.pad_left.x) + "," + Number(trace.pad_left.y) + "," +
        Number(trace.pad_right.x) + "," + Number(trace.pad_right.y) + "],\"cells\":[";
    // The corners form one flat list x, y, x, y. The script takes eight numbers, four corners, for
    // each polygon, so the order of the points matters. Unlike the samples they are plain
    // quantised values, not differences.
    for (std::size_t i = 0; i < trace.cells.size(); ++i) {
        if (i) json += ',';
        json += std::to_string(Quantise(trace.cells[i].x, Position_Quantum)) + "," +
                std::to_string(Quantise(trace.cells[i].y, Position_Quantum));
    }
    json += "],\"landers\":[";
    for (std::size_t i = 0; i < trace.landers.size(); ++i) {
        const Lander_Trace& lander = trace.landers[i];
        // A lander without an entry in lander_rows takes its own index as its row. A row beyond
        // the pilots has an empty colour, which Safe_Colour turns white.
        const std::size_t row = i < flights.lander_rows.size() ? flights.lander_rows[i] : i;
        const std::string colour =
            row < report.pilots.size() ? report.pilots[row].colour : std::string();
        std::vector<std::int64_t> deltas;
        deltas.reserve(lander.path.size() * 5);
        // Starting from zero makes the first sample its own difference. An x of 10.0 and then 10.3
        // quantises to 100 and 103 and is stored as 100 and 3.
        std::int64_t previous[5] = {};
        for (std::size_t k = 0; k < lander.path.size(); ++k) {
            // The path decides the number of samples. Where velocity or fuel is shorter, zeros
            // fill in, so that each sample still has five numbers and the script's grouping by
            // five holds.
            const Point v = k < lander.velocity.size() ? lander.velocity[k] : Point{};
            const float fuel = k < lander.fuel.size() ? lander.fuel[k] : 0.0f;
            const std::int64_t now[5] = {
                Quantise(lander.path[k].x, Position_Quantum),
                Quantise(lander.path[k].y, Position_Quantum), Quantise(v.x, Velocity_Quantum),
                Quantise(v.y, Velocity_Quantum), Quantise(fuel, Fuel_Quantum)};
            // Differences are taken between quantised values, not raw ones, so the script's
            // running sums hit each quantised value exactly and rounding does not build up along
            // the path.
            for (int c = 0; c < 5; ++c) {
                deltas.push_back(now[c] - previous[c]);
                previous[c] = now[c];
            }
        }
        if (i) json += ',';
        // The row lets the script number the marker as the tables do. The end is in simulation
        // steps; the script turns it into seconds and gives that time to the last sample, which
        // need not lie a full interval after the one before.
        json += "{\"row\":" + std::to_string(row) + ",\"colour\":\"" + Safe_Colour(colour) +
                "\",\"state\":" + std::to_string(lander.state) +
                ",\"failed\":" + (lander.failed ? "true" : "false") +
                ",\"end\":" + std::to_string(lander.end_step) + ",\"samples\":\"" + Vlq(deltas) +
                "\"}";
    }
    return json + "]}";
}

// The label is the row counted from 1. A row beyond the pilots, or a pilot with no colour, still
// gets its number, just without a style attribute.
std::string Swatch(const Html_Report& report, std::size_t row) {
    const std::string colour =
        row < report.pilots.size() ? Html_Escape(report.pilots[row].colour) : std::string();
    return "<span class=\"swatch\"" +
           (colour.empty() ? "" : " style=\"background:" + colour + "\"") + ">" +
           std::to_string(row + 1) + "</span>";
}

// The two empty cells for an unknown row keep the later columns under their headings. Cut_Name
// escapes the names itself, so they are passed raw.
std::string Pilot_Cells(const Html_Report& report, std::size_t row) {
    if (row >= report.pilots.size()) return "<td></td><td></td>";
    return "<td class=\"name\">" + Cut_Name(report.pilots[row].ai_name, 26) +
           "</td><td class=\"name\">" + Cut_Name(report.pilots[row].file_name, 24) + "</td>";
}

}  // namespace

// Each number is first folded to an unsigned one with the sign in the lowest bit (3 becomes 6, -3
// becomes 5), so small values of either sign stay short. Then it is cut into groups of five bits,
// lowest group first.
std::string Vlq(const std::vector<std::int64_t>& values) {
    std::string out;
    // Two characters a number is only a first guess at the size: they hold -512 to 511, and larger
    // values let the string grow.
    out.reserve(values.size() * 2);
    for (std::int64_t v : values) {
        // Adding 1 before negating keeps the least 64-bit integer in range, whose plain negation
        // would overflow. The script undoes this: an odd 5 gives -(5 + 1) / 2 = -3.
        std::uint64_t z = v < 0 ? (static_cast<std::uint64_t>(-(v + 1)) << 1) | 1u
                                : static_cast<std::uint64_t>(v) << 1;
        // The loop runs at least once, so that zero still yields a character, "A". For 100, folded
        // to 200, the low five bits are 8 with more to follow, digit 40 or "o", and then 6 or "G":
        // "oG".
        do {
            unsigned digit = static_cast<unsigned>(z & 31u);
            z >>= 5;
            // Tested after the shift, so the bit is set only when something is left; the last
            // character of a number lacks it, which is how the script finds the end.
            if (z) digit |= 32u;
            out += Vlq_Digits[digit];
        } while (z);
    }
    return out;
}

// Built once on the first call and shared by reference. The newline after the opening of the raw
// string belongs to the script and so to its hash.
const std::string& Player_Script() {
    static const std::string script = Script_Text;
    return script;
}

// A browser hashes the exact text between the script tags. It must therefore be the bytes of
// Player_Script and nothing more, or the script is refused.
std::string Player_Script_Source() { return "'sha256-" + Sha256_Base64(Player_Script()) + "'"; }

// An index outside report.maps throws std::out_of_range from at() before any text is built.
std::string Html_Map_Page(const Html_Report& report, std::size_t index, const std::string& up_href,
                          const Map_Page_Flights& flights) {
    const Html_Map& map = report.maps.at(index);
    const std::string title = "Map " + std::to_string(map.map_index) + ", seed " +
                              std::to_string(map.seed) + ": " + report.title;
    // Without a trace the controls, the drawing, both script elements and the script-src policy
    // are left out; the links and the results stay.
    const bool player = flights.trace != nullptr;
    // With default-src 'none' the browser loads nothing. Inline styles need their own allowance,
    // for the style element and for the swatches' style attributes. The JSON block is data that is
    // not run, so it needs no hash.
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'" +
        (player ? "; script-src " + Player_Script_Source() : std::string()) +
        "\"><meta name=\"viewport\" content=\"width=device-width\"><title>" + Html_Escape(title) +
        "</title><style>" + Html_Page_Style() + Map_Style + "</style></head><body>\n";
    page += "<h1>Map " + std::to_string(map.map_index) + ", seed " + std::to_string(map.seed) +
            (map.skipped ? " <span class=\"muted\">(skipped)</span>" : "") + "</h1><p>";
    page += "<a href=\"" + Html_Escape(up_href) + "\">contest</a>";
    // The neighbours are those in the order of report.maps. One without a page of its own gets no
    // link, and the search does not go on to the map beyond it.
    if (index > 0 && !report.maps[index - 1].page_href.empty())
        page += " &middot; <a class=\"previous\" href=\"" +
                Html_Escape(Sibling(report.maps[index - 1].page_href)) + "\">previous map</a>";
    if (index + 1 < report.maps.size() && !report.maps[index + 1].page_href.empty())
        page += " &middot; <a class=\"next\" href=\"" +
                Html_Escape(Sibling(report.maps[index + 1].page_href)) + "\">next map</a>";
    if (!map.replay_href.empty())
        page += " &middot; <a class=\"replay\" href=\"" +
                Html_Escape(From_Map_Page(map.replay_href)) +
                "\" download>download the replay</a> (for quarn_replay)";
    page += "</p>\n";

    if (player) {
        const Map_Trace& trace = *flights.trace;
        page +=
            "<div class=\"player\"><button id=\"play\" type=\"button\">play</button>"
            "<label>speed <select id=\"speed\">";
        // The script reads the chosen value as simulated seconds per real second; 4 is selected at
        // first.
        for (const char* speed : {"0.25", "0.5", "1", "2", "4", "8", "16", "32"})
            page += std::string("<option value=\"") + speed + "\"" +
                    (std::string(speed) == "4" ? " selected" : "") + ">" + speed +
                    " &times;</option>";
        // The bar has no length until the script sets max to the latest end among the landers. Its
        // step of 0.01 matches the two decimals the script writes into it.
        page +=
            "</select></label><input id=\"time\" type=\"range\" min=\"0\" max=\"0\" "
            "step=\"0.01\" value=\"0\" aria-label=\"time\"><span id=\"clock\">0.00 s</span>"
            "<label>follow <select id=\"follow\"><option value=\"-1\">the whole cave</option>";
        // The option's value is the lander's index in the trace, which the script compares with
        // its own loop index; the number shown is the report row. The value -1 matches no lander
        // and selects the whole view.
        for (std::size_t i = 0; i < trace.landers.size(); ++i) {
            const std::size_t row = i < flights.lander_rows.size() ? flights.lander_rows[i] : i;
            const std::string name =
                row < report.pilots.size()
                    ? report.pilots[row].ai_name + " (" + report.pilots[row].file_name + ")"
                    : "?";
            // The cut is at 60 bytes and comes before escaping, so it cannot split an entity. A
            // character it does split is turned into replacement characters by Html_Escape.
            page += "<option value=\"" + std::to_string(i) + "\">" + std::to_string(row + 1) + " " +
                    Html_Escape(Valid_Utf8(name).substr(0, 60)) + "</option>";
        }
        page +=
            "</select></label></div>\n<div class=\"stage\"><svg id=\"cave\" width=\"640\" "
            "height=\"640\" role=\"img\"><title>the cave and its flights</title></svg>"
            "<table class=\"readout\"><thead><tr><th>#</th><th class=\"name\">pilot</th>"
            "<th class=\"name\">file</th><th class=\"name\">now</th><th>speed</th>"
            "<th>fuel %</th></tr></thead><tbody>";
        // The ids end in the lander's index, the same one the script counts with when it fills
        // these cells on each draw; they must run in the order of the JSON's landers.
        for (std::size_t i = 0; i < trace.landers.size(); ++i) {
            const std::size_t row = i < flights.lander_rows.size() ? flights.lander_rows[i] : i;
            const std::string n = std::to_string(i);
            page += "<tr><td>" + Swatch(report, row) + "</td>" + Pilot_Cells(report, row);
            page += "<td class=\"name\" id=\"state-" + n + "\"></td>";
            page += "<td class=\"num\" id=\"speed-" + n + "\"></td>";
            page += "<td class=\"num\" id=\"fuel-" + n + "\"></td></tr>";
        }
        // The JSON is not escaped, as entities are not decoded inside a script element. It
        // consists of fixed keys, numbers, booleans, checked colours and base64 characters, so no
        // text from the report can close the element.
        page += "</tbody></table></div>\n<script type=\"application/json\" id=\"flights\">" +
                Flights_Json(report, flights) + "</script>\n";
    }

    page +=
        "<h2>Results</h2><table class=\"results\"><thead><tr><th>#</th>"
        "<th class=\"name\">pilot</th><th class=\"name\">file</th><th>score</th>"
        "<th class=\"name\">end</th><th>steps</th><th class=\"name\">failure</th>"
        "</tr></thead><tbody>\n";
    // Pointers are sorted, so the report itself keeps its order. The sort is stable: pilots with
    // equal scores stay in the order of map.results.
    std::vector<const Html_Result*> order;
    for (const Html_Result& r : map.results) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const Html_Result* x, const Html_Result* y) {
        return x->score > y->score;
    });
    for (const Html_Result* r : order) {
        std::string failure;
        // An empty kind means no failure and leaves the cell empty. Otherwise the cell shows up to
        // 40 characters of the message, and the log link, if there is one, carries the full
        // message and the log's tail as its hover text.
        if (!r->failure_kind.empty()) {
            std::string hover = r->failure;
            if (!r->log_tail.empty()) hover += "\n" + r->log_tail;
            failure = "<span class=\"fail\">" + Html_Escape(r->failure_kind) + "</span> " +
                      Cut_Name(r->failure, 40);
            if (!r->log_href.empty())
                failure += " <a class=\"log\" href=\"" + Html_Escape(From_Map_Page(r->log_href)) +
                           "\" title=\"" + Title_Escape(hover) + "\">pilot log</a>";
        }
        page += "<tr><td>" + Swatch(report, r->pilot) + "</td>" + Pilot_Cells(report, r->pilot) +
                "<td>" + Number(r->score) + "</td><td class=\"name\">" + State_Name(r->state) +
                "</td><td>" + std::to_string(r->steps) + "</td><td class=\"name\">" + failure +
                "</td></tr>\n";
    }
    page += "</tbody></table>\n" + Html_Footer(report);
    // The script goes last because it looks up its elements as soon as it runs. Adding even a
    // space between the tags would change the hash.
    if (player) page += "<script>" + Player_Script() + "</script>\n";
    return page + "</body></html>\n";
}

}  // namespace Replay
