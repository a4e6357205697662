// The contest pages: the front page's figures (mean, bootstrap interval, counts, head-to-head,
// robust axis, separation, palette) and what a page may and may not contain (escaped names,
// nothing it would load, the player's script allowed by its hash), and a map's player driven
// in headless Chromium against the replay it plays.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "replay/flight_player.h"
#include "replay/html_report.h"
#include "replay/replay_trace.h"
#include "replay/sha256.h"
#include "replay_fixture.h"

namespace {

using namespace Replay;
namespace GS = Game_State;

Html_Result Result(std::size_t pilot, float score, std::int32_t state) {
    Html_Result r;
    r.pilot = pilot;
    r.score = score;
    r.state = state;
    return r;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

Html_Report Three_Pilots(const std::vector<std::vector<float>>& scores) {
    Html_Report report;
    report.title = "Test contest";
    report.pilots = {{"a.so", "Alpha", ""}, {"b.so", "Beta", ""}, {"c.so", "Gamma", ""}};
    for (std::size_t m = 0; m < scores.size(); ++m) {
        Html_Map map;
        map.map_index = static_cast<std::uint32_t>(m);
        map.seed = static_cast<std::int32_t>(m + 1);
        for (std::size_t p = 0; p < scores[m].size(); ++p)
            map.results.push_back(Result(p, scores[m][p], static_cast<std::int32_t>(p)));
        report.maps.push_back(map);
    }
    return report;
}

TEST(Html_Report_Figures, Mean_Interval_Counts_And_Head_To_Head) {
    // Alpha scores 10 to 50, a mean of 150 / 5 = 30. Beta beats it on the third map alone, 40 to
    // 30, and Gamma never varies.
    const Html_Report report =
        Three_Pilots({{10, 5, 7}, {20, 5, 7}, {30, 40, 7}, {40, 5, 7}, {50, 5, 7}});
    const Pilot_Stats alpha = Compute_Pilot_Stats(report, 0);
    EXPECT_EQ(alpha.maps, 5u);
    EXPECT_DOUBLE_EQ(alpha.mean, 30.0);
    EXPECT_LT(alpha.low, alpha.mean);
    EXPECT_GT(alpha.high, alpha.mean);
    // A bootstrap interval is made of means of resampled scores, and no such mean can leave the
    // range from the lowest score, 10, to the highest, 50.
    EXPECT_GE(alpha.low, 10.0);
    EXPECT_LE(alpha.high, 50.0);
    EXPECT_EQ(alpha.flying, 5u) << "state 0 on every map";
    // Always the same score: the interval is that score.
    const Pilot_Stats gamma = Compute_Pilot_Stats(report, 2);
    EXPECT_DOUBLE_EQ(gamma.low, 7.0);
    EXPECT_DOUBLE_EQ(gamma.high, 7.0);
    EXPECT_EQ(gamma.landed, 5u);
    // The same scores give the same interval.
    EXPECT_EQ(Compute_Pilot_Stats(report, 0).low, alpha.low);

    // Wins belong to the pilot named first. Four wins and no tie in five shared maps leave Alpha
    // one loss, the 30 against 40.
    const Pairing ab = Compare_Pilots(report, 0, 1);
    EXPECT_EQ(ab.wins, 4u);
    EXPECT_EQ(ab.ties, 0u);
    EXPECT_EQ(ab.shared, 5u);
    // Beta's 5 loses to Gamma's 7 on four maps; only its 40 wins.
    const Pairing bc = Compare_Pilots(report, 1, 2);
    EXPECT_EQ(bc.wins, 1u);

    // A pilot missing from a map is left out of that map's pairings and of its own figures.
    Html_Report partial = report;
    // Removes Beta's result from the first map. Gamma's result moves up to position 1 there but
    // still carries pilot index 2, so a lookup by position would take it for Beta's and count five
    // maps instead of four.
    partial.maps[0].results.erase(partial.maps[0].results.begin() + 1);
    EXPECT_EQ(Compare_Pilots(partial, 0, 1).shared, 4u);
    EXPECT_EQ(Compute_Pilot_Stats(partial, 1).maps, 4u);
}

// A fixed small contest with ties: its interval and head-to-head figures, as computed once and
// written here (a 90 % interval or a tie counted as a win gives other numbers).
TEST(Html_Report_Figures, Fixed_Contest_With_Ties) {
    Html_Report report;
    report.title = "Ties";
    report.pilots = {{"a.so", "Alpha", ""}, {"b.so", "Beta", ""}};
    const float scores[6][2] = {{10, 10}, {20, 5}, {30, 30}, {40, 5}, {50, 60}, {0, 0}};
    for (std::uint32_t m = 0; m < 6; ++m) {
        Html_Map map;
        map.map_index = m;
        for (std::size_t p = 0; p < 2; ++p) map.results.push_back(Result(p, scores[m][p], 2));
        report.maps.push_back(map);
    }
    const Pilot_Stats alpha = Compute_Pilot_Stats(report, 0);
    const Pilot_Stats beta = Compute_Pilot_Stats(report, 1);
    const double figures[][2] = {{alpha.mean, 25.0},
                                 {alpha.low, 11.666666666666666},
                                 {alpha.high, 38.333333333333336},
                                 {beta.mean, 18.333333333333332},
                                 {beta.low, 4.166666666666667},
                                 {beta.high, 37.5}};
    for (const auto& [got, expected] : figures) EXPECT_NEAR(got, expected, 1e-9);
    const Pairing ab = Compare_Pilots(report, 0, 1);
    EXPECT_EQ(ab.wins, 2u);
    EXPECT_EQ(ab.ties, 3u);
    EXPECT_EQ(ab.shared, 6u);
    const Pairing ba = Compare_Pilots(report, 1, 0);
    EXPECT_EQ(ba.wins, 1u);
    EXPECT_EQ(ba.ties, 3u);
    const std::string page = Html_Page(report);
    EXPECT_NE(page.find("title=\"2 wins, 3 ties of 6 maps\">58</td>"), std::string::npos);
    EXPECT_NE(page.find("title=\"1 wins, 3 ties of 6 maps\">42</td>"), std::string::npos);
    // A score that is not a number lands in no bin (the sanitizer build sees any conversion).
    report.maps[0].results[0].score = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(Html_Page(report).find("</html>"), std::string::npos);
}

// Every character the page escapes, in text and attribute values.
TEST(Html_Report_Page, Every_Escape) {
    const std::pair<std::string, std::string> cases[] = {
        {"&", "&amp;"},
        {"<", "&lt;"},
        {">", "&gt;"},
        {"\"", "&quot;"},
        {"'", "&#39;"},
        {"\x01\x1f", "  "},
        {"\x7f", " "},
        {"a b", "a b"},
        {"\xC3\xA9", "\xC3\xA9"},
        // Not UTF-8: a stray continuation, a cut sequence, overlong, a surrogate, too high.
        {"a\x80", "a\xEF\xBF\xBD"},
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x9A\x80", "\xF0\x9F\x9A\x80"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(Html_Escape(text), escaped) << escaped;
}

TEST(Html_Report_Page, Names_Are_Escaped_And_Nothing_Is_Loaded) {
    Html_Report report = Three_Pilots({{1, 2, 3}});
    report.title = "Cup <2026>";
    report.pilots[1].ai_name = "<script>alert(1)</script>\" onload=\"x";
    report.pilots[2].file_name = "q&a\x01.so";
    report.maps[0].replay_href = "replays/map \"0\".replay";
    const std::string page = Html_Page(report);

    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot; onload=&quot;x"),
              std::string::npos);
    EXPECT_NE(page.find("q&amp;a .so"), std::string::npos) << "control character as a space";
    EXPECT_NE(page.find("<title>Cup &lt;2026&gt;</title>"), std::string::npos);
    EXPECT_NE(page.find("href=\"replays/map &quot;0&quot;.replay\""), std::string::npos);
    EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
    for (const char* loads : {" src=", "<link", "url(", "@import", "<img", "<iframe"})
        EXPECT_EQ(page.find(loads), std::string::npos) << loads;
    // The leaderboard in the order given.
    const std::size_t alpha = page.find("class=\"name pilot\"><span class=\"cut\" title=\"Alpha");
    const std::size_t beta =
        page.find("class=\"name pilot\"><span class=\"cut\" title=\"&lt;script");
    ASSERT_NE(alpha, std::string::npos);
    ASSERT_NE(beta, std::string::npos);
    EXPECT_LT(alpha, beta);

    // The map's page: the names escaped in its tables and its follow menu, one script (the
    // player, allowed by its hash) and a flights block that no name can end.
    Map_Trace trace;
    trace.landers.resize(3);
    for (Lander_Trace& lander : trace.landers) {
        lander.path = {{300, 100}, {301, 102}};
        lander.velocity = {{0, 0}, {10, 20}};
        lander.fuel = {100, 99.5f};
        lander.end_step = 15;
    }
    Map_Page_Flights flights;
    flights.trace = &trace;
    flights.lander_rows = {0, 1, 2};
    const std::string map_page = Html_Map_Page(report, 0, "../contest.html", flights);
    EXPECT_EQ(Count(map_page, "<script"), 2u) << "the flights block and the player";
    EXPECT_EQ(Count(map_page, "</script>"), 2u);
    EXPECT_NE(map_page.find("script-src 'sha256-" + Sha256_Base64(Player_Script()) + "'"),
              std::string::npos);
    EXPECT_NE(map_page.find("<script>" + Player_Script() + "</script>"), std::string::npos);
    EXPECT_NE(map_page.find("&lt;script&gt;alert(1)"), std::string::npos);
    EXPECT_NE(map_page.find("href=\"../replays/map &quot;0&quot;.replay\" download"),
              std::string::npos)
        << "the replay offered as a download, its link made relative to the map page";
    for (const char* loads : {" src=", "<link", "url(", "@import", "<img", "<iframe"})
        EXPECT_EQ(map_page.find(loads), std::string::npos) << loads;
}

// The policy's hash: SHA-256 against the standard's test vectors.
TEST(Html_Report_Page, Sha256_Of_Known_Texts) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
        {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
        {std::string(1000, 'a'), "Qe3s5C1j6Nm/UVqbppMuHCDLyfWl0TRkWttdsblzfqM="},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(Sha256_Base64(text), digest) << text.size();
}

// The samples' code: zigzag, five bits a digit, the sixth saying another follows.
TEST(Html_Report_Page, Samples_As_Variable_Length_Quantities) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "A"},    {1, "C"},           {-1, "B"},
        {15, "e"},   {16, "gB"},         {-16, "f"},
        {-17, "hB"}, {1000000, "gkh9B"}, {-67000000, "/rr5/D"},
    };
    for (const auto& [value, code] : cases) EXPECT_EQ(Vlq({value}), code) << value;
    EXPECT_EQ(Vlq({0, 1, -1}), "ACB");
}

// One far score does not take over the axis: it is counted at the axis' end; twins' intervals
// overlap, so they are marked as not separated, and a pilot well apart is not.
TEST(Html_Report_Page, Robust_Axis_And_Separation) {
    std::vector<std::vector<float>> scores;
    for (int m = 0; m < 40; ++m) {
        const float base = static_cast<float>(m % 10);
        scores.push_back({100 + base, 100 + base, 10 + base});
    }
    scores[7][2] = -132937.0f;  // a lander that flew far away
    Html_Report report = Three_Pilots(scores);
    const Score_Range range = Robust_Range(report);
    EXPECT_GT(range.low, -1000.0) << "the outlier stays off the axis";
    EXPECT_LE(range.low, 10.0);
    EXPECT_GE(range.high, 109.0);
    const std::string page = Html_Page(report);
    EXPECT_EQ(Count(page, "<text class=\"out below\""), 1u);
    EXPECT_NE(page.find("&#9664;1</text>"), std::string::npos);

    std::vector<Pilot_Stats> stats;
    for (std::size_t p = 0; p < 3; ++p) stats.push_back(Compute_Pilot_Stats(report, p));
    EXPECT_EQ(Not_Separated(stats, 0), std::vector<std::size_t>{1});
    EXPECT_EQ(Not_Separated(stats, 1), std::vector<std::size_t>{0});
    EXPECT_TRUE(Not_Separated(stats, 2).empty());
    // The twins' equal means are marked beside their ranks.
    EXPECT_EQ(Count(page, "<span class=\"tie\""), 2u);
    EXPECT_NE(page.find("title=\"the same mean as 2\">=</span>"), std::string::npos);
    // Nothing at all: an axis of its own, no division by nothing.
    EXPECT_LT(Robust_Range(Html_Report{}).low, Robust_Range(Html_Report{}).high);
}

// The palette's 20 colours are pairwise at least the stated CIE76 distance apart.
TEST(Html_Report_Page, Palette_Colours_Are_Far_Apart) {
    const auto lab = [](const std::string& hex) {
        double rgb[3];
        for (int c = 0; c < 3; ++c) {
            const double v = std::stoi(hex.substr(1 + 2 * c, 2), nullptr, 16) / 255.0;
            rgb[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        const double xyz[3] = {(0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047,
                               0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2],
                               (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883};
        double f[3];
        for (int i = 0; i < 3; ++i)
            f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116.0;
        return std::array<double, 3>{116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
    };
    double least = 1e9;
    for (std::size_t a = 0; a < Palette_Size; ++a)
        for (std::size_t b = a + 1; b < Palette_Size; ++b) {
            const auto x = lab(Page_Colour(a));
            const auto y = lab(Page_Colour(b));
            least = std::min(least, std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]));
        }
    EXPECT_GE(least, Palette_Min_Distance);
    EXPECT_EQ(Page_Colour(Palette_Size), Page_Colour(0));
}

// Names cut for the layout at a character (never inside one), the whole name on hover.
TEST(Html_Report_Page, Names_Cut_With_The_Whole_On_Hover) {
    const std::pair<std::string, std::string> cases[] = {
        {"short", "<span class=\"cut\" title=\"short\">short</span>"},
        {"abcdefgh", "<span class=\"cut\" title=\"abcdefgh\">abcd\xE2\x80\xA6</span>"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "<span class=\"cut\" title=\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\">"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6</span>"},
        {"<b>&amp;xy",
         "<span class=\"cut\" title=\"&lt;b&gt;&amp;amp;xy\">&lt;b&gt;&amp;\xE2\x80\xA6</span>"},
    };
    for (const auto& [name, html] : cases) EXPECT_EQ(Cut_Name(name, 5), html) << name;
}

// Failures by kind on the leaderboard and the map table, each linked to its pilot log with
// the log's last lines on hover on the map's page; the provenance in the footer.
TEST(Html_Report_Page, Failures_Logs_And_Provenance) {
    Html_Report report = Three_Pilots({{1, 2, 3}, {4, 5, 6}});
    for (std::size_t m = 0; m < 2; ++m) {
        Html_Result& r = report.maps[m].results[1];
        r.failure_kind = m == 0 ? "signal" : "timeout";
        r.failure = m == 0 ? "ended by signal 11" : "Tick took more than 1 s of CPU time";
        r.log_href = "pilot-logs/map-000" + std::to_string(m) + "-seed-1-b.so.log";
        r.log_tail = "line one\nlast <line>";
    }
    report.provenance = {{"build", "abc123"}, {"command", "quarn_batch --seeds 1-2"}};
    const std::string page = Html_Page(report);
    EXPECT_NE(page.find("<div class=\"kinds\">signal 1, timeout 1</div>"), std::string::npos);
    EXPECT_NE(page.find("<a class=\"fail log\" href=\"pilot-logs/map-0000-seed-1-b.so.log\" "
                        "title=\"ended by signal 11\">2 signal</a>"),
              std::string::npos);
    EXPECT_NE(page.find("<footer>"), std::string::npos);
    EXPECT_NE(page.find("<th>command</th><td class=\"name\">quarn_batch --seeds 1-2</td>"),
              std::string::npos);
    const std::string map_page = Html_Map_Page(report, 1, "../contest.html", {});
    EXPECT_NE(map_page.find("href=\"../pilot-logs/map-0001-seed-1-b.so.log\" title=\"Tick took "
                            "more than 1 s of CPU time&#10;line one&#10;last &lt;line&gt;\">"),
              std::string::npos);
    EXPECT_NE(map_page.find("<footer>"), std::string::npos);
    EXPECT_EQ(map_page.find("<script"), std::string::npos) << "no player without flights";
    report.provenance.clear();
    EXPECT_EQ(Html_Page(report).find("<footer>"), std::string::npos);
}

using Html_Report_Replays = Replay_Test::Replay_Fixture;

// A recorded map's trace: the cave's open cells, the pad, and per lander a sample (position,
// velocity, fuel) every `every` steps from the start to where and when it ended.
TEST_F(Html_Report_Replays, A_Replayed_Map_Is_Traced_From_Start_To_End) {
    const Replay_File replay = Fly_And_Record(42, 1500);
    const Map_Trace trace = Trace_Replay(GS::Contest_Data(), replay, 10);
    ASSERT_EQ(trace.landers.size(), 3u);
    EXPECT_GE(trace.cells.size(), 5u * 4u) << "at least the goal cell and a tunnel of four";
    EXPECT_EQ(trace.cells.size() % 4, 0u);
    EXPECT_EQ(trace.pad_left.x, 305.0f);
    EXPECT_EQ(trace.pad_right.x, 315.0f);
    for (std::size_t i = 0; i < 3; ++i) {
        const Lander_Trace& lander = trace.landers[i];
        ASSERT_GE(lander.path.size(), 2u);
        EXPECT_EQ(lander.velocity.size(), lander.path.size());
        EXPECT_EQ(lander.fuel.size(), lander.path.size());
        EXPECT_EQ(lander.path.front().x, GS::Terrain().lander_start.x);
        EXPECT_EQ(lander.fuel.front(), 100.0f);
        EXPECT_EQ(lander.path.back().x, replay.landers[i].end.x) << i;
        EXPECT_EQ(lander.path.back().y, replay.landers[i].end.y) << i;
        EXPECT_EQ(lander.state, replay.landers[i].end.state);
        // Samples at 0, 10, 20, ... and the end.
        EXPECT_EQ(lander.path.size(), static_cast<std::size_t>((lander.end_step + 9) / 10 + 1))
            << i;
        EXPECT_LE(lander.path.size(), replay.landers[i].steps / 10 + 2);
    }
}

// Runs a shell command and returns what it printed, with errors merged in so that a failed check
// can show them. The status is the one pclose reports, 0 only for a clean exit, and it stays
// untouched if the pipe cannot be opened.
std::string Output_Of(const std::string& command, int* status) {
    std::string output;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        *status = pclose(pipe);
    }
    return output;
}

std::string Check_Page(const std::vector<std::string>& arguments, int* status) {
    std::string command = "python3 " + std::string(QUARN_TEST_DIR) + "/check_page.py";
    for (const std::string& a : arguments) command += " '" + a + "'";
    return Output_Of(command, status);
}

// Three maps of the shipped pilots as pages, opened in headless Chromium: no console error,
// no request but the page, the leaderboard in the order given; on a map's page the player,
// seeked to moments of the flights, draws each lander where the replay flown again step by
// step has it. Screenshots in the build tree (tests/replay/artefacts/).
TEST_F(Html_Report_Replays, The_Pages_Open_And_The_Player_Follows_The_Replay) {
    std::vector<Replay_File> replays;
    const std::int32_t seeds[] = {42, 7, 1234};
    for (std::uint32_t m = 0; m < 3; ++m) replays.push_back(Fly_And_Record(seeds[m], 1200, m));
    Html_Report report;
    report.title = "Three maps of the shipped pilots";
    // Leaderboard order as a summary would give it: Hoverfly, Autopilot, Dropstone.
    report.pilots = {{"hoverfly.so", "Hoverfly", ""},
                     {"autopilot.so", "Autopilot", ""},
                     {"dropstone.so", "Dropstone", ""}};
    const std::vector<std::size_t> row_of = {1, 2, 0};  // lander order: autopilot, dropstone, ...
    for (std::size_t i = 0; i < 3; ++i) report.pilots[row_of[i]].colour = Page_Colour(i);
    for (std::size_t m = 0; m < 3; ++m) {
        Html_Map map;
        map.seed = seeds[m];
        map.map_index = static_cast<std::uint32_t>(m);
        for (std::size_t i = 0; i < 3; ++i) {
            const End_State& end = replays[m].landers[i].end;
            map.results.push_back(Result(row_of[i], end.score, end.state));
        }
        map.replay_href = "map-" + std::to_string(m) + ".replay";
        map.page_href = "maps/map-" + std::to_string(m) + ".html";
        report.maps.push_back(map);
    }
    std::filesystem::create_directories(scratch.File("maps"));
    const Map_Trace trace = Trace_Replay(GS::Contest_Data(), replays[0], 10);
    Map_Page_Flights flights;
    flights.trace = &trace;
    flights.lander_rows = row_of;
    scratch.Write("maps/map-0.html", Html_Map_Page(report, 0, "../contest.html", flights));
    scratch.Write("contest.html", Html_Page(report));
    scratch.Write("order.txt", "Hoverfly\nAutopilot\nDropstone\n");

    // Where the landers are, from the replay flown again with a sample at every step.
    const Map_Trace exact = Trace_Replay(GS::Contest_Data(), replays[0], 1);
    std::int64_t end = 0;
    for (const Lander_Trace& lander : exact.landers) end = std::max(end, lander.end_step);
    std::string expected = "[";
    for (const std::int64_t step :
         {std::int64_t{0}, std::int64_t{50}, std::int64_t{330}, std::int64_t{770}, end + 100}) {
        if (expected.size() > 1) expected += ",";
        char time[32];
        std::snprintf(time, sizeof time, "%.2f", static_cast<double>(step) / 100.0);
        expected += std::string("{\"time\": ") + time + ", \"landers\": [";
        for (std::size_t i = 0; i < exact.landers.size(); ++i) {
            const std::vector<Point>& path = exact.landers[i].path;
            const Point& p = path[std::min(path.size() - 1, static_cast<std::size_t>(step))];
            char xy[64];
            std::snprintf(xy, sizeof xy, "%s[%.4f, %.4f]", i ? ", " : "", p.x, p.y);
            expected += xy;
        }
        expected += "]}";
    }
    scratch.Write("expected.json", expected + "]");

    const std::string artefacts = std::string(QUARN_ARTEFACT_DIR);
    std::filesystem::create_directories(artefacts);
    int status = -1;
    std::string output = Check_Page({"chromium", scratch.File("contest.html"),
                                     scratch.File("order.txt"), artefacts + "/contest_page.png"},
                                    &status);
    EXPECT_EQ(status, 0) << output;
    output = Check_Page({"--player", "chromium", scratch.File("maps/map-0.html"),
                         scratch.File("expected.json"), artefacts + "/map_page.png"},
                        &status);
    EXPECT_EQ(status, 0) << output << expected;
    EXPECT_TRUE(std::filesystem::exists(artefacts + "/map_page.png"));
}

}  // namespace
