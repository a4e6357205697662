// quarn_batch as its users run it, each case in a scratch copy of the run directory: the
// ways of flying a contest give one report, --max-flight ends a map as skipped, the pilot
// table says why each file was taken or passed over, bad arguments give status 2, and
// pilots that crash, abort, exit, throw or hang cost only their own flights.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/report_reader.h"

namespace {

using namespace E2E;
namespace fs = std::filesystem;

using Batch_Run = Program_Output;

// Runs ./quarn_batch with the arguments in `dir` to its end.
Batch_Run Run_Batch(const std::string& dir, const std::vector<std::string>& arguments,
                    double limit_seconds = 240.0) {
    std::vector<std::string> argv = {"./quarn_batch"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Run_To_End(argv, dir, limit_seconds);
}

std::string Masked(const std::string& report) { return Masked_Update_Times(report); }
std::map<std::string, std::string> Blocks_Of(const std::string& report) {
    return Blocks_By_File(report);
}

std::string Make_Dir(const std::string& name, const std::vector<std::string>& pilots,
                     const std::string& map_list = "") {
    std::string error;
    const std::string dir = Make_Run_Directory(name, pilots, map_list, &error);
    EXPECT_FALSE(dir.empty()) << error;
    return dir;
}

void Add_Fault_Pilot(const std::string& dir, const std::string& mode, const std::string& as) {
    std::error_code ec;
    fs::copy_file(fs::path(QUARN_FAULT_PILOT_DIR) / ("fault_" + mode + ".so"), fs::path(dir) / as,
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
}

int Count_Lines(const std::string& text, const std::string& start) {
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) ++n;
    return n;
}

std::string Describe(const Batch_Run& run) {
    return "status " + std::to_string(run.status) + "\nstdout:\n" + run.out + "\nstderr:\n" +
           run.err;
}

// In-process, one worker and four workers: the same report but for the measured update
// times, the same rows, and a summary whose totals are the report's running total.
TEST(Batch_Program, Every_Way_Of_Flying_Gives_The_Same_Report) {
    const std::string dir = Make_Dir("batch_same_report", Shipped_Pilots(), "27\nrandom\n19\n");
    std::vector<std::string> reports;
    for (const std::vector<std::string>& how :
         {std::vector<std::string>{"--in-process"}, {"--jobs", "1"}, {"--jobs", "4"}}) {
        std::vector<std::string> arguments = {"--random-seed", "77",      "--csv",
                                              "rows.csv",      "--jsonl", "rows.jsonl"};
        arguments.insert(arguments.end(), how.begin(), how.end());
        const Batch_Run run = Run_Batch(dir, arguments);
        ASSERT_EQ(run.status, 0) << Describe(run);
        const std::string report = Read_File(dir + "/results.txt");
        Report parsed;
        std::string error;
        ASSERT_TRUE(Read_Report(report, &parsed, &error)) << error << "\n" << report;
        ASSERT_EQ(parsed.maps.size(), 3u);
        EXPECT_EQ(parsed.maps[0].seed, 27);
        EXPECT_EQ(parsed.maps[2].seed, 19);
        ASSERT_TRUE(parsed.has_running_total);
        reports.push_back(Masked(report));

        // One CSV row and one JSON "lander" line per map and lander.
        EXPECT_EQ(Count_Lines(Read_File(dir + "/rows.csv"), "map,seed,"), 1);
        EXPECT_EQ(Count_Lines(Read_File(dir + "/rows.csv"), "1,"), 3);
        const std::string jsonl = Read_File(dir + "/rows.jsonl");
        EXPECT_EQ(Count_Lines(jsonl, "{\"type\":\"contest\""), 1);
        EXPECT_EQ(Count_Lines(jsonl, "{\"type\":\"map\""), 3);
        EXPECT_EQ(Count_Lines(jsonl, "{\"type\":\"lander\""), 9);
        EXPECT_EQ(Count_Lines(jsonl, "{\"type\":\"end\""), 1);

        // stderr is no terminal here: the pilot table, then one line per map.
        EXPECT_TRUE(std::regex_search(run.err, std::regex("\n  autopilot\\.so +taken: lander 0, "
                                                          "\"Autopilot\"\n")))
            << run.err;
        EXPECT_EQ(Count_Lines(run.err, "map "), 3) << run.err;
        for (const Total_Row& row : parsed.running_total) {
            char total[32];
            std::snprintf(total, sizeof total, "%.2f", row.total);
            EXPECT_NE(run.out.find(row.ai_name), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(total), std::string::npos) << run.out;
        }
    }
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_EQ(reports[2], reports[0]);
}

// A hovering pilot never ends its map: after --max-flight of simulated time the map is ended
// as the skip key ends it, exactly at that many steps; a pilot that stopped earlier keeps
// its own ending.
TEST(Batch_Program, Max_Flight_Ends_The_Map_As_Skipped) {
    const std::string dir = Make_Dir("batch_max_flight", {"dropstone.so", "hoverfly.so"});
    for (const char* how : {"--in-process", "--jobs=2"}) {
        const Batch_Run run =
            Run_Batch(dir, {"--seeds", "1", "--max-flight", "10", "--jsonl", "rows.jsonl", how});
        ASSERT_EQ(run.status, 0) << Describe(run);
        const std::string report = Read_File(dir + "/results.txt");
        EXPECT_NE(report.find("MAP: 1 (SKIPPED)\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Lander:\tHoverfly (hoverfly.so)\n\n\tDistance to Goal:"),
                  std::string::npos);
        EXPECT_NE(report.find("\tTime Taken:\t\t10.00s\t\t(-5.00)\n"), std::string::npos) << report;
        EXPECT_NE(report.find("\tTime Taken:\t\t6.73s\t\t(-3.37)\n"), std::string::npos) << report;
        const std::string jsonl = Read_File(dir + "/rows.jsonl");
        EXPECT_NE(jsonl.find("\"end_state\":\"Flying\""), std::string::npos);
        EXPECT_NE(jsonl.find("\"steps\":1000,"), std::string::npos) << jsonl;
        EXPECT_NE(jsonl.find("\"steps\":673,"), std::string::npos) << jsonl;
    }
}

// The autopilot's mean over seeds 1-40 is pinned: a change to how it flies (a sign in its
// braking) moves it although every single flight still looks plausible.
TEST(Batch_Program, Autopilot_Mean_Over_Forty_Seeds_Is_Pinned) {
    const std::string dir = Make_Dir("batch_autopilot_mean", {"autopilot.so"});
    const Batch_Run run = Run_Batch(dir, {"--seeds", "1-40", "--in-process", "--quiet"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    const std::smatch found = [&] {
        std::smatch m;
        std::regex_search(run.out, m, std::regex("autopilot\\.so .* ([-0-9.]+) +[-0-9.]+\n"));
        return m;
    }();
    ASSERT_EQ(found.size(), 2u) << run.out;
    EXPECT_NEAR(std::stod(found[1]), 166.22, 0.015) << run.out;
}

// Every library candidate is in the table with the reason it was taken or passed over, the
// folder's other entries counted in one line; --pilots flies a subset, and naming a file that
// is no pilot is a bad argument.
TEST(Batch_Program, Pilot_Table_And_Pilot_Subset) {
    const std::string dir = Make_Dir("batch_pilot_table", {"dropstone.so", "hoverfly.so"});
    std::ofstream(dir + "/broken.so") << "not a library\n";
    Add_Fault_Pilot(dir, "no_cleanup", "partial.so");
    Add_Fault_Pilot(dir, "none", "LOUD.SO");
    Add_Fault_Pilot(dir, "none", "stone2.so");
    // Stone2 answers "Fault none" like LOUD.SO, but LOUD.SO is no pilot: no clash.

    Batch_Run run = Run_Batch(dir, {"--seeds", "1", "--in-process"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    const std::regex rows[] = {
        std::regex("\n  broken\\.so +passed over: not a loadable library: .*broken\\.so"),
        std::regex("\n  partial\\.so +passed over: no export \"Cleanup\"\n"),
        std::regex("\n  LOUD\\.SO +passed over: the name does not end in \"\\.so\""),
        std::regex("\n  dropstone\\.so +taken: lander 0, \"Dropstone\"\n"),
        std::regex("\n  hoverfly\\.so +taken: lander 1, \"Hoverfly\"\n"),
        std::regex("\n  stone2\\.so +taken: lander 2, \"Fault none\"\n"),
        std::regex("\n  and [0-9]+ other entries of the folder, not pilots \\(a pilot's name "
                   "ends in \"\\.so\"\\)\n"),
    };
    EXPECT_EQ(run.err.find("quarn_batch  "), std::string::npos) << "programs are not listed";
    for (const std::regex& row : rows) EXPECT_TRUE(std::regex_search(run.err, row)) << run.err;
    EXPECT_EQ(Count_Lines(Read_File(dir + "/results.txt"), "Lander:\t"), 3);

    run = Run_Batch(dir, {"--seeds", "1", "--pilots", "stone2.so,hoverfly.so"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    const std::string report = Read_File(dir + "/results.txt");
    EXPECT_EQ(Count_Lines(report, "Lander:\t"), 2);
    EXPECT_LT(report.find("(hoverfly.so)"), report.find("(stone2.so)")) << "load order kept";
    EXPECT_NE(run.err.find("passed over: not named by --pilots"), std::string::npos);

    run = Run_Batch(dir, {"--seeds", "1", "--pilots", "partial.so"});
    EXPECT_EQ(run.status, 2) << Describe(run);
    EXPECT_NE(run.err.find("--pilots: partial.so is not a usable pilot: no export \"Cleanup\""),
              std::string::npos)
        << run.err;
}

// Bad arguments and a map list refused by --strict: status 2 and a message naming them;
// without --strict the loose line is named with the seed it became.
TEST(Batch_Program, Bad_Arguments_Give_Status_2) {
    const std::string dir = Make_Dir("batch_bad_arguments", {}, "5\nabc\nrandom\n");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--jobs", "0"}, "--jobs 0"},
        {{"--maps", "absent.txt"}, "--maps"},
        {{"--dir", "absent"}, "--dir absent"},
        {{"--strict"}, "line 2: \"abc\""},
        {{"--shard", "0/2"}, "--random-seed"},
        {{"--report", "x.txt", "--csv", "./x.txt"}, "x.txt and --csv "},
        {{"--jsonl", "s.jsonl", "--html", "link.html"}, "link.html name one file"},
        {{"--html", "absent/page.html"}, "absent/page.html: its folder does not exist"},
        {{"--csv", "."}, "/.: is a folder"},
    };
    fs::create_symlink("s.jsonl", fs::path(dir) / "link.html");
    for (const auto& [arguments, named] : cases) {
        const Batch_Run run = Run_Batch(dir, arguments);
        EXPECT_EQ(run.status, 2) << Describe(run);
        EXPECT_NE(run.err.find(named), std::string::npos) << Describe(run);
    }
    Batch_Run run = Run_Batch(dir, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: quarn_batch", 0), 0u) << run.out;

    run = Run_Batch(dir, {"--quiet"});
    EXPECT_EQ(run.status, 1) << "no pilot to fly: " << Describe(run);
    EXPECT_NE(run.err.find("map_list.txt: line 2: \"abc\" is neither a seed nor \"random\"; read "
                           "as seed 0"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Pilots in"), std::string::npos) << "--quiet leaves the table out";
}

// A contest with no pilot to fly is an error that says why, and writes nothing.
TEST(Batch_Program, No_Pilot_To_Fly_Is_An_Error) {
    const std::string dir = Make_Dir("batch_no_pilot", {}, "5\n");
    Batch_Run run = Run_Batch(dir, {"--quiet"});
    EXPECT_EQ(run.status, 1) << Describe(run);
    EXPECT_NE(run.err.find("no pilot to fly: the run directory holds no library named NAME.so"),
              std::string::npos)
        << Describe(run);
    std::ofstream(dir + "/junk.so") << "not a library";
    run = Run_Batch(dir, {});
    EXPECT_EQ(run.status, 1) << Describe(run);
    EXPECT_NE(run.err.find("junk.so"), std::string::npos) << Describe(run);
    EXPECT_NE(run.err.find("no pilot to fly: every library was passed over"), std::string::npos)
        << Describe(run);
    EXPECT_FALSE(fs::exists(dir + "/results.txt"));
}

}  // namespace

namespace {}  // namespace

// Pilots that segfault, abort, call exit, throw out of Tick or never return from it, beside
// two good ones: each bad one is Crashed where it was after its 49 good steps, stderr and the
// rows say how it failed, and the good ones' blocks are those of a run without the bad ones.
TEST(Batch_Program, Failing_Pilots_Cost_Only_Their_Own_Flights) {
    const std::string clean = Make_Dir("batch_faults_clean", {"autopilot.so", "dropstone.so"});
    const std::string dir = Make_Dir("batch_faults", {"autopilot.so", "dropstone.so"});
    const char* const modes[] = {"abort", "exit", "hang", "segv", "throw"};
    for (const char* mode : modes) Add_Fault_Pilot(dir, mode, std::string("zz_") + mode + ".so");

    // The limit also bounds loading and Init, which a sanitizer build on a busy machine can
    // take over a second for; three seconds keeps the hung flights short and the others safe.
    const std::vector<std::string> arguments = {"--seeds", "3,27", "--tick-timeout", "3",
                                                "--jobs",  "4",    "--jsonl",        "rows.jsonl"};
    const Batch_Run good = Run_Batch(clean, arguments);
    ASSERT_EQ(good.status, 0) << Describe(good);
    const Batch_Run run = Run_Batch(dir, arguments);
    ASSERT_EQ(run.status, 0) << Describe(run);

    const std::map<std::string, std::string> expected =
        Blocks_Of(Read_File(clean + "/results.txt"));
    const std::map<std::string, std::string> blocks = Blocks_Of(Read_File(dir + "/results.txt"));
    ASSERT_EQ(expected.size(), 4u);
    for (const auto& [key, block] : expected) EXPECT_EQ(blocks.at(key), block) << key;

    const std::pair<const char*, const char*> failures[] = {
        {"zz_abort.so", "killed by signal 6 (SIGABRT) during Tick"},
        {"zz_exit.so", "ended its process (exited with status 7) during Tick"},
        {"zz_hang.so", "did not return from Tick within 35 s of wall-clock time"},
        {"zz_segv.so", " during Tick"},
        {"zz_throw.so", "threw an exception (pilot gave up) during Tick"},
    };
    const std::string jsonl = Read_File(dir + "/rows.jsonl");
    for (const auto& [file, how] : failures) {
        for (int map = 1; map <= 2; ++map) {
            const std::string& block = blocks.at(std::to_string(map) + " " + file);
            EXPECT_NE(block.find("\tTime Taken:\t\t0.49s\t\t(-0.24)\n\tCRASHED:"),
                      std::string::npos)
                << block;
        }
        EXPECT_EQ(Count_Lines(run.err, std::string("quarn_batch: map 0 (seed 3): ") + file), 1)
            << run.err;
        EXPECT_NE(run.err.find(how), std::string::npos) << file << "\n" << run.err;
    }
    // The call that hung counts as an update as long as the wall-clock time it held up.
    EXPECT_NE(Read_File(dir + "/results.txt").find("(PENALTY>250.000ms -50)"), std::string::npos);
    for (const char* kind : {"\"signal\"", "\"exit\"", "\"backstop\"", "\"exception\""})
        EXPECT_NE(jsonl.find(std::string("\"failure_kind\":") + kind), std::string::npos) << kind;
    EXPECT_EQ(Count_Lines(jsonl, "{\"type\":\"lander\""), 14);
}

// A file name is the organiser's text too: one holding an escape sequence, a bell and a line
// end reaches the pilot table, the summary, the failure lines, the report and the CSV with
// those bytes as spaces (as AI names are), while the JSON lines keep the real name escaped.
TEST(Batch_Program, Control_Bytes_Of_File_Names_Reach_No_Output) {
    const std::string dir = Make_Dir("batch_hostile_names", {"dropstone.so"});
    const std::string stone = "drop\x1b[2J\x1b]0;owned\x07\nstone.so";
    const std::string thrower = "zz\x1b[31m\r.so";
    std::error_code ec;
    fs::rename(fs::path(dir) / "dropstone.so", fs::path(dir) / stone, ec);
    ASSERT_FALSE(ec) << ec.message();
    Add_Fault_Pilot(dir, "throw", thrower);
    std::ofstream(dir + "/bad\x1b[2J.so") << "not a library\n";

    // Every byte below 0x20 but the tab and the line end, and 0x7F.
    const auto raw_control = [](const std::string& text) {
        return text.find_first_of(std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x0b"
                                              "\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15"
                                              "\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x7f",
                                              31)) != std::string::npos;
    };
    // In process a pilot that throws would take the runner with it: that way flies the stone
    // alone.
    const std::vector<std::string> ways[] = {{"--in-process", "--pilots", stone}, {"--jobs=1"}};
    for (const std::vector<std::string>& way : ways) {
        std::vector<std::string> arguments = {"--seeds",  "1",       "--csv",
                                              "rows.csv", "--jsonl", "rows.jsonl"};
        arguments.insert(arguments.end(), way.begin(), way.end());
        const Batch_Run run = Run_Batch(dir, arguments);
        ASSERT_EQ(run.status, 0) << Describe(run);
        const std::string report = Read_File(dir + "/results.txt");
        const std::string csv = Read_File(dir + "/rows.csv");
        EXPECT_NE(report.find("Lander:\tDropstone (drop [2J ]0;owned  stone.so)\n"),
                  std::string::npos)
            << report;
        EXPECT_NE(run.err.find("\n  drop [2J ]0;owned  stone.so  taken: lander 0"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(std::regex_search(
            run.err, std::regex("\n  bad \\[2J\\.so +passed over: not a loadable library: ")))
            << run.err;
        EXPECT_NE(run.out.find("drop [2J ]0;owned  stone.so"), std::string::npos) << run.out;
        EXPECT_NE(csv.find(",drop [2J ]0;owned  stone.so,Dropstone,"), std::string::npos) << csv;
        if (way.size() == 1) {
            EXPECT_NE(run.err.find("): zz [31m .so (Fault throw) threw an exception"),
                      std::string::npos)
                << run.err;
        }
        for (const std::string* text : {&report, &csv, &run.out, &run.err})
            EXPECT_FALSE(raw_control(*text)) << way[0] << "\n" << *text;
        // The row and the contest line keep the file's own name, escaped.
        const std::string jsonl = Read_File(dir + "/rows.jsonl");
        EXPECT_NE(
            jsonl.find("\"pilot_file\":\"drop\\u001B[2J\\u001B]0;owned\\u0007\\u000Astone.so\""),
            std::string::npos)
            << jsonl;
    }
    // A --pilots refusal names the file as the table would.
    for (const std::string& wanted :
         {std::string("bad\x1b[2J.so"), std::string("gone\x1b[2J.so")}) {
        const Batch_Run run = Run_Batch(dir, {"--seeds", "1", "--pilots", wanted});
        EXPECT_EQ(run.status, 2) << Describe(run);
        EXPECT_NE(run.err.find("--pilots: " + wanted.substr(0, wanted.find('\x1b')) + " [2J.so"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(raw_control(run.err)) << run.err;
    }
}

// Shards of a contest, one taking K and N from a scheduler's environment, merged into the
// report a run of the whole contest writes; parts that do not belong together are refused.
TEST(Batch_Program, Shards_Merge_Into_The_Whole_Contest) {
    const std::string dir = Make_Dir("batch_shards", Shipped_Pilots(), "3\nrandom\n27\n19\n5\n");
    const std::vector<std::string> common = {"--random-seed", "9", "--quiet"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), common.begin(), common.end());
        return more;
    };
    const Batch_Run whole = Run_Batch(dir, with({"--jobs", "1", "--report", "whole.txt"}));
    ASSERT_EQ(whole.status, 0) << Describe(whole);

    Batch_Run run = Run_Batch(dir, with({"--shard", "0/3", "--jsonl", "a.jsonl"}));
    ASSERT_EQ(run.status, 0) << Describe(run);
    run = Run_Batch(dir, with({"--shard", "2/3", "--jsonl", "c.jsonl", "--in-process"}));
    ASSERT_EQ(run.status, 0) << Describe(run);
    {
        Child_Process child;
        ASSERT_TRUE(
            child.Start({"./quarn_batch", "--shard", "auto", "--random-seed", "9", "--quiet"}, dir,
                        dir + "/stdout.txt", dir + "/stderr.txt",
                        {"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_TASK_COUNT=3"}));
        ASSERT_TRUE(child.Wait(120.0));
        ASSERT_EQ(child.Exit_Status(), 0) << Read_File(dir + "/stderr.txt");
    }
    ASSERT_FALSE(Read_File(dir + "/part-1-of-3.jsonl").empty());

    run = Run_Batch(dir, {"merge", "--report", "merged.txt", "--csv", "merged.csv", "a.jsonl",
                          "part-1-of-3.jsonl", "c.jsonl"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    EXPECT_EQ(Masked(Read_File(dir + "/merged.txt")), Masked(Read_File(dir + "/whole.txt")));
    EXPECT_EQ(Count_Lines(Read_File(dir + "/merged.csv"), "map,"), 1);
    EXPECT_EQ(Count_Lines(run.out, "autopilot.so"), 1) << run.out;

    // A part of another map list, a missing shard, a doubled one, one cut short.
    run = Run_Batch(dir, {"--seeds", "1-5", "--shard", "1/3", "--jsonl", "other.jsonl", "--quiet"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    const std::string part_c = Read_File(dir + "/c.jsonl");
    std::ofstream(dir + "/short.jsonl") << part_c.substr(0, part_c.rfind("{\"type\":\"end\""));
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"a.jsonl", "other.jsonl", "c.jsonl"}, "another map list"},
        {{"a.jsonl", "c.jsonl"}, "shard 1 of 3 is missing"},
        {{"a.jsonl", "a.jsonl", "c.jsonl"}, "shard 0 is given twice"},
        {{"a.jsonl", "part-1-of-3.jsonl", "short.jsonl"}, "short.jsonl: cut short"},
        {{"absent.jsonl"}, "absent.jsonl"},
    };
    for (const auto& [parts, named] : refused) {
        std::vector<std::string> arguments = {"merge", "--report", "refused.txt"};
        arguments.insert(arguments.end(), parts.begin(), parts.end());
        run = Run_Batch(dir, arguments);
        EXPECT_EQ(run.status, 2) << Describe(run);
        EXPECT_NE(run.err.find(named), std::string::npos) << Describe(run);
    }
}

// On a terminal the progress is one line rewritten in place (maps done, elapsed, time left);
// a log gets one line per map instead (the other tests read stderr from a file).
TEST(Batch_Program, Progress_On_A_Terminal_Is_One_Rewritten_Line) {
    if (!Have_Program("script")) GTEST_SKIP() << "script (util-linux) is needed for a terminal";
    const std::string dir = Make_Dir("batch_progress", {"dropstone.so"});
    std::string output;
    const int status =
        Run_Command({"script", "-qfec", "./quarn_batch --seeds 1-3 --in-process", "/dev/null"}, dir,
                    120.0, &output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("\r\033[Kmaps 3/3  elapsed "), std::string::npos) << output;
    EXPECT_EQ(output.find("map 1/3 done"), std::string::npos) << output;
}

// Started elsewhere: --dir names the run directory (pilots, media), while --maps and the
// output files are read and written relative to where the runner was started.
TEST(Batch_Program, Dir_And_Paths_From_The_Working_Directory) {
    const std::string dir = Make_Dir("batch_elsewhere", {"dropstone.so"}, "5\n");
    const std::string elsewhere = dir + "/elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere + "/list.txt") << "27\n";
    Child_Process child;
    ASSERT_TRUE(child.Start({dir + "/quarn_batch", "--dir", dir, "--maps", "list.txt", "--report",
                             "out.txt", "--csv", "out.csv", "--quiet"},
                            elsewhere, elsewhere + "/stdout.txt", elsewhere + "/stderr.txt"));
    ASSERT_TRUE(child.Wait(120.0));
    ASSERT_EQ(child.Exit_Status(), 0) << Read_File(elsewhere + "/stderr.txt");
    const std::string report = Read_File(elsewhere + "/out.txt");
    EXPECT_NE(report.find("MAP: 27\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Lander:\tDropstone (dropstone.so)"), std::string::npos) << report;
    EXPECT_EQ(Count_Lines(Read_File(elsewhere + "/out.csv"), "0,27,"), 1);
    EXPECT_FALSE(fs::exists(dir + "/results.txt"));
}
