// Replays and the contest page from quarn_batch as its users run it, each case in a scratch
// copy of the run directory: replays written by a run are verified, played by quarn_replay and
// the same however the run was flown; corrupted, foreign and other files are refused with a
// message; the page opens in headless Chromium with the summary's order, and a merge of the
// shards writes the same page. Run under xvfb-run (quarn_replay opens a window).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "replay/replay_format.h"
#include "support/program_run.h"

namespace {

using namespace E2E;
namespace fs = std::filesystem;

using Program_Run = Program_Output;

Program_Run Batch(const std::string& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "./quarn_batch");
    return Run_To_End(arguments, dir);
}

std::string Describe(const Program_Run& run) {
    return "status " + std::to_string(run.status) + "\nstdout:\n" + run.out + "\nstderr:\n" +
           run.err;
}

std::string Make_Dir(const std::string& name) {
    std::string error;
    const std::string dir = Make_Run_Directory(name, Shipped_Pilots(), "", &error);
    EXPECT_FALSE(dir.empty()) << error;
    return dir;
}

std::vector<std::string> Replays_In(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The file with the measured Tick times (which no two runs share) set to 0.
std::vector<std::uint8_t> Without_Tick_Times(const std::string& path) {
    Replay::Replay_File replay;
    std::string error;
    EXPECT_TRUE(Replay::Read_Replay_File(path, &replay, &error)) << error;
    for (Replay::Lander_Record& lander : replay.landers) lander.end.longest_tick_seconds = 0.0;
    return Replay::Encode_Replay(replay);
}

void Write_Bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(Batch_Replays, Written_Verified_The_Same_Every_Way_And_Refused_When_Not_Sound) {
    const std::string dir = Make_Dir("batch_replays");
    Program_Run run =
        Batch(dir, {"--seeds", "3-6", "--replays", "workers", "--jobs", "3", "--quiet"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    run = Batch(dir, {"--seeds", "3-6", "--replays", "alone", "--in-process", "--quiet"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    const std::vector<std::string> files = Replays_In(dir + "/workers");
    ASSERT_EQ(files.size(), 4u) << "one file a map, no parts left behind";
    EXPECT_EQ(fs::path(files[0]).filename(), "map-0000-seed-3.replay");

    // A map flown lander by lander in workers is the map flown whole in one process.
    for (const std::string& file : files) {
        EXPECT_EQ(Without_Tick_Times(file),
                  Without_Tick_Times(dir + "/alone/" + fs::path(file).filename().string()))
            << file;
    }

    std::vector<std::string> verify = {"verify"};
    verify.insert(verify.end(), files.begin(), files.end());
    run = Batch(dir, verify);
    EXPECT_EQ(run.status, 0) << Describe(run);
    EXPECT_NE(run.out.find("map-0003-seed-6.replay: verified, map 3 (seed 6), 3 landers, "),
              std::string::npos)
        << run.out;

    // A flipped byte, another build's file, a file that is no replay, a missing one: each is
    // named with its reason, the others still verify, and the status says something failed.
    std::vector<std::uint8_t> bytes = Replay::Encode_Replay([&] {
        Replay::Replay_File replay;
        std::string error;
        EXPECT_TRUE(Replay::Read_Replay_File(files[1], &replay, &error)) << error;
        return replay;
    }());
    std::vector<std::uint8_t> flipped = bytes;
    flipped[flipped.size() / 2] ^= 0x10;
    Write_Bytes(dir + "/flipped.replay", flipped);
    Replay::Replay_File foreign;
    std::string error;
    ASSERT_TRUE(Replay::Decode_Replay(bytes.data(), bytes.size(), &foreign, &error)) << error;
    foreign.build_id = "0123456789abcdef";
    Write_Bytes(dir + "/foreign.replay", Replay::Encode_Replay(foreign));
    run = Batch(dir, {"verify", files[0], "flipped.replay", "foreign.replay", "results.txt",
                      "missing.replay"});
    EXPECT_EQ(run.status, 1) << Describe(run);
    for (const std::string& expected :
         {std::string("flipped.replay: checksum does not match: the file is corrupted"),
          std::string("foreign.replay: recorded by harness build 0123456789abcdef; this is build "),
          std::string("results.txt: not a replay file"),
          std::string("missing.replay: cannot open: No such file or directory")}) {
        EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
    }
    EXPECT_NE(run.out.find("map-0000-seed-3.replay: verified"), std::string::npos) << run.out;
    EXPECT_EQ(Batch(dir, {"verify"}).status, 2);

    // The viewer refuses the same files before it opens a window.
    for (const char* refused : {"flipped.replay", "foreign.replay"}) {
        run = Run_To_End({"./quarn_replay", refused}, dir);
        EXPECT_EQ(run.status, 1) << Describe(run);
        EXPECT_NE(run.err.find(std::string("quarn_replay: ") + refused), std::string::npos)
            << run.err;
    }
}

// The viewer plays a replay the batch wrote: its window opens, End goes to the last step,
// Escape closes it with status 0.
TEST(Batch_Replays, The_Viewer_Plays_A_Batch_Replay) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run (no DISPLAY)";
    const std::string dir = Make_Dir("batch_replay_viewer");
    Program_Run run = Batch(dir, {"--seeds", "42", "--replays", "replays", "--quiet"});
    ASSERT_EQ(run.status, 0) << Describe(run);

    // In sanitizer builds Mesa's software driver is kept loaded in the viewer, so that the
    // few allocations it keeps in its globals stay reachable for the leak checker.
    std::vector<std::string> environment;
#ifdef QUARN_KEEP_LOADED
    const char* preload = std::getenv("LD_PRELOAD");
    environment.push_back(std::string("LD_PRELOAD=") +
                          (preload && *preload ? std::string(preload) + ":" : "") +
                          QUARN_KEEP_LOADED);
#endif
    Child_Process viewer;
    ASSERT_TRUE(viewer.Start({"./quarn_replay", "replays/map-0000-seed-42.replay"}, dir,
                             dir + "/viewer_out.txt", dir + "/viewer_err.txt", environment));
    std::string id;
    const double until = Now_Seconds() + 60.0;
    while (Now_Seconds() < until && viewer.Running() && id.empty()) {
        std::string found;
        if (Run_Command({"xdotool", "search", "--onlyvisible", "--name", "^Quarn Lander replay$"},
                        dir, 10.0, &found) == 0)
            id = found.substr(0, found.find('\n'));
        if (id.empty()) Sleep_Seconds(0.2);
    }
    ASSERT_FALSE(id.empty()) << viewer.Describe() << Read_File(dir + "/viewer_err.txt");
    ASSERT_EQ(Run_Command({"xdotool", "windowfocus", "--sync", id}, dir, 15.0), 0);
    for (const char* key : {"End", "p", "Home", "Escape"}) {
        Run_Command({"xdotool", "keydown", key}, dir, 15.0);
        Sleep_Seconds(0.5);
        Run_Command({"xdotool", "keyup", key}, dir, 15.0);
    }
    ASSERT_TRUE(viewer.Wait(30.0)) << "Escape did not close the viewer";
    EXPECT_TRUE(viewer.Exited_Normally() && viewer.Exit_Status() == 0)
        << viewer.Describe() << Read_File(dir + "/viewer_err.txt");
}

// A page without its footer, which records where the contest comes from (command line, date,
// parts) and so differs between a run and the merge of its shards.
std::string Without_Footer(std::string page) {
    const std::size_t from = page.find("<footer>");
    const std::size_t to = page.find("</footer>");
    if (from != std::string::npos && to != std::string::npos && to > from)
        page.erase(from, to + 9 - from);
    return page;
}

// The page of a run opens in headless Chromium with no console error and no request, its
// leaderboard in the summary's order; the merge of the run's shards writes the same page. The
// screenshot is kept in the build tree (tests/batch/artefacts/contest_page.png).
TEST(Batch_Replays, The_Contest_Page_Opens_Cleanly_In_The_Summarys_Order) {
    const std::string dir = Make_Dir("batch_page");
    const std::vector<std::string> maps = {"--seeds", "1-8", "--replays", "replays", "--quiet"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), maps.begin(), maps.end());
        return more;
    };
    const Program_Run whole = Batch(dir, with({"--html", "page.html"}));
    ASSERT_EQ(whole.status, 0) << Describe(whole);
    ASSERT_EQ(Batch(dir, with({"--shard", "0/2", "--jsonl", "a.jsonl"})).status, 0);
    ASSERT_EQ(Batch(dir, with({"--shard", "1/2", "--jsonl", "b.jsonl", "--in-process"})).status, 0);
    const Program_Run merged = Batch(
        dir, {"merge", "--html", "merged.html", "--replays", "replays", "a.jsonl", "b.jsonl"});
    ASSERT_EQ(merged.status, 0) << Describe(merged);
    // The same pages but for the name of their map folder and the provenance in their footers.
    std::string merged_page = Read_File(dir + "/merged.html");
    for (std::size_t at = merged_page.find("merged-maps/"); at != std::string::npos;
         at = merged_page.find("merged-maps/", at))
        merged_page.replace(at, 12, "page-maps/");
    EXPECT_EQ(Without_Footer(merged_page), Without_Footer(Read_File(dir + "/page.html")));
    const std::string map_page = "/map-0003-seed-4.html";
    EXPECT_FALSE(Read_File(dir + "/page-maps" + map_page).empty());
    std::string merged_map = Read_File(dir + "/merged-maps" + map_page);
    const std::string merged_up = "href=\"../merged.html\"";
    const std::size_t up = merged_map.find(merged_up);
    ASSERT_NE(up, std::string::npos);
    merged_map.replace(up, merged_up.size(), "href=\"../page.html\"");
    EXPECT_EQ(Without_Footer(merged_map), Without_Footer(Read_File(dir + "/page-maps" + map_page)));
    // The same table; the merged contest is as fair as its least fair part.
    auto table = [](const std::string& out) { return out.substr(0, out.rfind("Flown ")); };
    EXPECT_EQ(table(merged.out), table(whole.out)) << "the same summary";
    EXPECT_NE(merged.out.find("Flown in one process (NOT FAIR)"), std::string::npos) << merged.out;
    EXPECT_NE(whole.out.find("Flown fairly"), std::string::npos) << whole.out;

    // The summary's AI names, in its order (the second column after the heading).
    std::istringstream lines(table(whole.out));
    std::string line;
    std::getline(lines, line);
    std::string order;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string file, name;
        words >> file >> name;
        order += name + "\n";
    }
    ASSERT_EQ(std::count(order.begin(), order.end(), '\n'), 3) << whole.out;
    std::ofstream(dir + "/order.txt") << order;

    fs::create_directories(QUARN_ARTEFACT_DIR);
    const std::string shot = std::string(QUARN_ARTEFACT_DIR) + "/contest_page.png";
    std::string output;
    const int status =
        Run_Command({"python3", std::string(QUARN_SOURCE_DIR) + "/tests/replay/check_page.py",
                     "chromium", "page.html", "order.txt", shot},
                    dir, 120.0, &output);
    EXPECT_EQ(status, 0) << output << Read_File(dir + "/stderr.txt");
    EXPECT_TRUE(fs::exists(shot));
    // A map's page plays its flights (no console error, no request, the player started).
    fs::create_directories(dir + "/none");
    std::ofstream(dir + "/none.json") << "[]";
    output.clear();
    const int played =
        Run_Command({"python3", std::string(QUARN_SOURCE_DIR) + "/tests/replay/check_page.py",
                     "--player", "chromium", "page-maps" + map_page, "none.json",
                     std::string(QUARN_ARTEFACT_DIR) + "/map_page.png"},
                    dir, 120.0, &output);
    EXPECT_EQ(played, 0) << output;
}

// Failed flights on the pages: by kind on the leaderboard and the map table, and on the map's
// page linked to the pilot's log with its last line on hover.
TEST(Batch_Replays, Failed_Flights_Show_Their_Kind_And_Link_Their_Logs) {
    const std::string dir = Make_Dir("batch_page_failures");
    for (const char* pilot : {"fault_segv.so", "fault_exit.so"})
        fs::copy_file(std::string(QUARN_FAULT_PILOT_DIR) + "/" + pilot, dir + "/" + pilot);
    const Program_Run run =
        Batch(dir, {"--seeds", "1-2", "--replays", "replays", "--html", "page.html", "--quiet"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    const std::string page = Read_File(dir + "/page.html");
    EXPECT_NE(page.find("<div class=\"kinds\">signal 2</div>"), std::string::npos) << page;
    EXPECT_NE(page.find("<div class=\"kinds\">exit 2</div>"), std::string::npos);
    const std::string log = "pilot-logs/map-0001-seed-2-fault_segv.so.log";
    ASSERT_TRUE(fs::exists(dir + "/" + log));
    EXPECT_NE(page.find("href=\"" + log + "\""), std::string::npos);
    const std::string map_page = Read_File(dir + "/page-maps/map-0001-seed-2.html");
    const std::size_t link = map_page.find("href=\"../" + log + "\" title=\"");
    ASSERT_NE(link, std::string::npos) << map_page;
    EXPECT_LT(map_page.find("fault pilot: failing at step 50", link), map_page.find("</a>", link))
        << "the log's last line on hover";
}

}  // namespace
