// The contest page: its figures (mean, bootstrap interval, counts, head-to-head) and what it
// may and may not contain (escaped names, nothing it would load, a picture per replayed map).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "replay/html_report.h"
#include "replay/replay_trace.h"
#include "replay_fixture.h"

namespace {

using namespace Replay;
namespace GS = Game_State;

Html_Report Three_Pilots(const std::vector<std::vector<float>>& scores) {
    Html_Report report;
    report.title = "Test contest";
    report.pilots = {{"a.so", "Alpha", ""}, {"b.so", "Beta", ""}, {"c.so", "Gamma", ""}};
    for (std::size_t m = 0; m < scores.size(); ++m) {
        Html_Map map;
        map.map_index = static_cast<std::uint32_t>(m);
        map.seed = static_cast<std::int32_t>(m + 1);
        for (std::size_t p = 0; p < scores[m].size(); ++p)
            map.results.push_back({p, scores[m][p], static_cast<std::int32_t>(p)});
        report.maps.push_back(map);
    }
    return report;
}

TEST(Html_Report_Figures, Mean_Interval_Counts_And_Head_To_Head) {
    const Html_Report report =
        Three_Pilots({{10, 5, 7}, {20, 5, 7}, {30, 40, 7}, {40, 5, 7}, {50, 5, 7}});
    const Pilot_Stats alpha = Compute_Pilot_Stats(report, 0);
    EXPECT_EQ(alpha.maps, 5u);
    EXPECT_DOUBLE_EQ(alpha.mean, 30.0);
    EXPECT_LT(alpha.low, alpha.mean);
    EXPECT_GT(alpha.high, alpha.mean);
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

    const Pairing ab = Compare_Pilots(report, 0, 1);
    EXPECT_EQ(ab.wins, 4u);
    EXPECT_EQ(ab.ties, 0u);
    EXPECT_EQ(ab.shared, 5u);
    const Pairing bc = Compare_Pilots(report, 1, 2);
    EXPECT_EQ(bc.wins, 1u);

    // A pilot missing from a map is left out of that map's pairings and of its own figures.
    Html_Report partial = report;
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
        for (std::size_t p = 0; p < 2; ++p) map.results.push_back({p, scores[m][p], 2});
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
    EXPECT_NE(page.find("title=\"2 wins, 3 ties of 6 maps\">58 %</td>"), std::string::npos);
    EXPECT_NE(page.find("title=\"1 wins, 3 ties of 6 maps\">42 %</td>"), std::string::npos);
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
    const std::size_t alpha = page.find("class=\"name pilot\">Alpha");
    const std::size_t beta = page.find("class=\"name pilot\">&lt;script");
    ASSERT_NE(alpha, std::string::npos);
    ASSERT_NE(beta, std::string::npos);
    EXPECT_LT(alpha, beta);
}

using Html_Report_Replays = Replay_Test::Replay_Fixture;

// A recorded map gives a picture: the cave's open cells, the pad, and per lander a path from
// the start to where it ended, marked as it ended.
TEST_F(Html_Report_Replays, A_Replayed_Map_Gets_Its_Cave_And_Paths) {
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
        EXPECT_EQ(lander.path.front().x, GS::Terrain().lander_start.x);
        EXPECT_EQ(lander.path.back().x, replay.landers[i].end.x) << i;
        EXPECT_EQ(lander.path.back().y, replay.landers[i].end.y) << i;
        EXPECT_EQ(lander.state, replay.landers[i].end.state);
        EXPECT_LE(lander.path.size(), replay.landers[i].steps / 10 + 2);
    }

    Html_Report report;
    report.pilots = {{"autopilot.so", "Autopilot", ""},
                     {"dropstone.so", "Dropstone", ""},
                     {"hoverfly.so", "Hoverfly", ""}};
    Html_Map map;
    map.seed = 42;
    for (std::size_t i = 0; i < 3; ++i)
        map.results.push_back({i, replay.landers[i].end.score, replay.landers[i].end.state});
    map.trace = &trace;
    map.replay_href = "map-0000.replay";
    report.maps.push_back(map);
    const std::string page = Html_Page(report);
    EXPECT_NE(page.find("<svg class=\"cave\""), std::string::npos);
    EXPECT_NE(page.find("<a href=\"map-0000.replay\"><svg class=\"cave\""), std::string::npos);
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = page.find(what); at != std::string::npos;
             at = page.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("class=\"path\""), 3u);
    EXPECT_EQ(count("<polygon class=\"open\""), trace.cells.size() / 4);
}

}  // namespace

namespace {

std::string Output_Of(const std::string& command, int* status) {
    std::string output;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        *status = pclose(pipe);
    }
    return output;
}

// Three maps of the shipped pilots as a page, opened in headless Chromium: no console error,
// no request but the page, the leaderboard in the order given. The screenshot is kept in the
// build tree (tests/replay/artefacts/contest_page.png).
TEST_F(Html_Report_Replays, The_Page_Opens_In_A_Browser_Cleanly) {
    std::vector<Replay_File> replays;
    std::vector<Map_Trace> traces;
    const std::int32_t seeds[] = {42, 7, 1234};
    for (std::uint32_t m = 0; m < 3; ++m) {
        replays.push_back(Fly_And_Record(seeds[m], 1200, m));
        traces.push_back(Trace_Replay(GS::Contest_Data(), replays.back(), 10));
    }
    Html_Report report;
    report.title = "Three maps of the shipped pilots";
    // Leaderboard order as a summary would give it: Hoverfly, Autopilot, Dropstone.
    report.pilots = {{"hoverfly.so", "Hoverfly", ""},
                     {"autopilot.so", "Autopilot", ""},
                     {"dropstone.so", "Dropstone", ""}};
    const std::size_t row_of[] = {1, 2, 0};  // replay lander order: autopilot, dropstone, hoverfly
    for (std::size_t i = 0; i < 3; ++i)
        report.pilots[row_of[i]].colour = Hex_Colour(replays[0].landers[i].colour);
    for (std::size_t m = 0; m < 3; ++m) {
        Html_Map map;
        map.seed = seeds[m];
        map.map_index = static_cast<std::uint32_t>(m);
        for (std::size_t i = 0; i < 3; ++i) {
            const End_State& end = replays[m].landers[i].end;
            map.results.push_back({row_of[i], end.score, end.state});
        }
        map.trace = &traces[m];
        map.replay_href = "map-" + std::to_string(m) + ".replay";
        report.maps.push_back(map);
    }
    scratch.Write("contest.html", Html_Page(report));
    scratch.Write("order.txt", "Hoverfly\nAutopilot\nDropstone\n");

    const std::string artefacts = std::string(QUARN_ARTEFACT_DIR);
    std::filesystem::create_directories(artefacts);
    int status = -1;
    const std::string output =
        Output_Of("python3 " + std::string(QUARN_TEST_DIR) + "/check_page.py chromium " +
                      scratch.File("contest.html") + " " + scratch.File("order.txt") + " " +
                      artefacts + "/contest_page.png",
                  &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(std::filesystem::exists(artefacts + "/contest_page.png"));
}

}  // namespace
