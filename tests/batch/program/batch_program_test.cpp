// quarn_batch as its users run it, each case in a scratch copy of the run directory: the
// ways of flying a contest give one report, --max-flight ends a map as skipped, the pilot
// table says why each file was taken or passed over, bad arguments give status 2, and
// pilots that crash, abort, exit, throw or hang cost only their own flights.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "replay/replay_format.h"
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

// Per CSV row, the columns that tell why its flight ended (by the header's names), joined.
std::vector<std::string> Ending_Columns(const std::string& csv) {
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    const auto split = [](const std::string& text) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream in(text);
        while (std::getline(in, field, ',')) fields.push_back(field);
        if (!text.empty() && text.back() == ',') fields.push_back("");
        return fields;
    };
    const std::vector<std::string> header = split(line);
    const auto at = [&](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    const std::size_t first = at("crash_time_s"), last = at("left_cave");
    EXPECT_LT(first, last) << line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
        const std::vector<std::string> fields = split(line);
        std::string ending;
        for (std::size_t c = first; c <= last && c < fields.size(); ++c) ending += fields[c] + ",";
        rows.push_back(ending);
    }
    return rows;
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
    std::vector<std::vector<std::string>> endings;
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
        endings.push_back(Ending_Columns(Read_File(dir + "/rows.csv")));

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
    // Why each flight ended is the same whichever way flew it, and the pilots did touch rock.
    EXPECT_EQ(endings[1], endings[0]);
    EXPECT_EQ(endings[2], endings[0]);
    ASSERT_EQ(endings[0].size(), 9u);
    EXPECT_TRUE(std::any_of(endings[0].begin(), endings[0].end(), [](const std::string& e) {
        return e.rfind(",,,,,,", 0) != 0;
    })) << "some flight has a hardest contact";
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

// The fields of one CSV line (quoted fields unquoted).
std::vector<std::string> Csv_Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

int Count_Of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Two Python pilots, one raising in every Tick and one in its fifth only, beside a C pilot, in
// every way of flying: each flight's exceptions are counted in the CSV, the JSON lines and the
// summary; a flight's first traceback is kept (in its pilot log, headed with map and seed, when
// it has a host), later ones only counted, with one line at the end saying how many. A hosted
// pilot that claims more exceptions than its calls could raise is held to what they could.
TEST(Batch_Program, Python_Exceptions_Are_Counted_Per_Flight) {
    const std::string dir = Make_Dir("batch_python_exceptions", {"dropstone.so"});
    for (const char* name : {"every", "once"}) {
        std::error_code ec;
        fs::copy_file(fs::path(QUARN_PYTHON_PILOT_DIR) / "python_pilot.so",
                      fs::path(dir) / (std::string(name) + ".so"),
                      fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    std::ofstream(dir + "/every.py") << "def Tick(*args):\n"
                                        "    raise ValueError('every tick')\n";
    std::ofstream(dir + "/once.py") << "ticks = 0\n"
                                       "def Tick(*args):\n"
                                       "    global ticks\n"
                                       "    ticks += 1\n"
                                       "    if ticks == 5:\n"
                                       "        raise RuntimeError('just once')\n"
                                       "    return (False, False, False)\n";
    std::error_code ec;
    fs::copy_file(fs::path(QUARN_FAULT_PILOT_DIR) / "hostile_exception_forger.so",
                  fs::path(dir) / "zz_forger.so", fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();

    for (const std::string way : {"--in-process", "--unsandboxed", "--jobs=2"}) {
        SCOPED_TRACE(way);
        fs::remove_all(dir + "/pilot-logs");
        const Batch_Run run =
            Run_Batch(dir, {"--seeds", "3,27", "--csv", "rows.csv", "--jsonl", "rows.jsonl", way});
        ASSERT_EQ(run.status, 0) << Describe(run);
        const bool hosted = way != "--in-process";

        std::istringstream csv(Read_File(dir + "/rows.csv"));
        std::string line;
        ASSERT_TRUE(std::getline(csv, line));
        const std::vector<std::string> header = Csv_Fields(line);
        ASSERT_EQ(header.back(), "exceptions");
        const std::size_t steps_at =
            std::find(header.begin(), header.end(), "steps") - header.begin();
        const std::size_t file_at =
            std::find(header.begin(), header.end(), "pilot_file") - header.begin();
        std::map<std::string, long long> total;
        std::vector<std::string> counts;
        while (std::getline(csv, line)) {
            const std::vector<std::string> row = Csv_Fields(line);
            ASSERT_EQ(row.size(), header.size()) << line;
            const std::string& file = row[file_at];
            const long long steps = std::stoll(row[steps_at]);
            const long long exceptions = std::stoll(row.back());
            counts.push_back(row.back());
            total[file] += exceptions;
            const std::map<std::string, long long> expected = {
                {"every.so", steps}, {"once.so", 1}, {"dropstone.so", 0}};
            if (expected.count(file)) {
                EXPECT_EQ(exceptions, expected.at(file)) << line;
            } else if (hosted) {
                // The forger's word is not taken: two a call at most (in-process, where
                // nothing is defended, it is shown as it said).
                EXPECT_LE(exceptions, 2 * (steps + 3)) << line;
            }
        }
        ASSERT_EQ(counts.size(), 8u);

        // The JSON lines say the same, in the same order.
        const std::string jsonl = Read_File(dir + "/rows.jsonl");
        EXPECT_EQ(jsonl.rfind("{\"type\":\"contest\",\"format\":3,", 0), 0u) << jsonl;
        std::size_t next = 0;
        std::istringstream lines(jsonl);
        while (std::getline(lines, line)) {
            if (line.rfind("{\"type\":\"lander\"", 0) != 0) continue;
            ASSERT_LT(next, counts.size());
            EXPECT_NE(line.find(",\"exceptions\":" + counts[next++] + "}"), std::string::npos)
                << line;
        }
        EXPECT_EQ(next, counts.size());

        // The summary counts each pilot's exceptions over its maps.
        EXPECT_NE(run.out.find("every.so (every): " + std::to_string(total["every.so"]) +
                               " Python exceptions in 2 of its 2 maps"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("once.so (once): 2 Python exceptions in 2 of its 2 maps"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("dropstone.so (Dropstone):"), std::string::npos) << run.out;

        // One line per flight with exceptions on stderr; one traceback per flight.
        EXPECT_EQ(Count_Lines(run.err, "quarn_batch: map 1 (seed 27): every.so (every) raised "), 1)
            << run.err;
        const std::string once_log = dir + "/pilot-logs/map-0001-seed-27-once.so.log";
        const std::string every_log = dir + "/pilot-logs/map-0000-seed-3-every.so.log";
        if (!hosted) {
            EXPECT_FALSE(fs::exists(every_log));
            EXPECT_EQ(Count_Of(run.err, "Traceback (most recent call last)"), 4) << run.err;
            EXPECT_EQ(Count_Of(run.err, "ValueError: every tick"), 2) << run.err;
            EXPECT_EQ(Count_Of(run.err, "more exceptions in this flight, counted, not printed"), 2)
                << run.err;
            continue;
        }
        EXPECT_EQ(run.err.find("Traceback"), std::string::npos) << run.err;
        const std::string every = Read_File(every_log);
        const std::string first_line = every.substr(0, every.find('\n'));
        EXPECT_TRUE(std::regex_match(
            first_line, std::regex("quarn_batch: map 0 \\(seed 3\\): every\\.so raised [0-9]+ "
                                   "Python exceptions before its report; the first one's "
                                   "traceback follows")))
            << every;
        EXPECT_EQ(Count_Of(every, "Traceback (most recent call last)"), 1) << every;
        EXPECT_EQ(Count_Of(every, "ValueError: every tick"), 1) << every;
        EXPECT_TRUE(std::regex_search(
            every, std::regex("[0-9]+ more exceptions in this flight, counted, not printed\n")))
            << every;
        const std::string once = Read_File(once_log);
        EXPECT_EQ(once.rfind("quarn_batch: map 1 (seed 27): once.so raised 1 Python exception "
                             "before its report",
                             0),
                  0u)
            << once;
        EXPECT_EQ(Count_Of(once, "RuntimeError: just once"), 1) << once;
        EXPECT_EQ(once.find("more exceptions"), std::string::npos) << once;
    }
}

// --replays-drawing: the named pilots' drawing comes from their hosts into the replays, checked
// and within the caps whatever a pilot does to it (one floods the callbacks, one writes the
// page's drawing half itself), and the run says it is a debug run in the JSON lines, the
// summary and a merge of it; the replays still fly again.
TEST(Batch_Program, Replays_Drawing_Keeps_Checked_Drawing_And_Marks_A_Debug_Run) {
    const std::string dir = Make_Dir("batch_replays_drawing", {"autopilot.so", "dropstone.so"});
    for (const char* mode : {"flooder", "forger"}) {
        std::error_code ec;
        fs::copy_file(
            fs::path(QUARN_FAULT_PILOT_DIR) / (std::string("hostile_draw_") + mode + ".so"),
            fs::path(dir) / (std::string("zzd_") + mode + ".so"),
            fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    const std::pair<std::vector<std::string>, const char*> refusals[] = {
        {{"--replays-drawing", "autopilot.so"}, "give --replays DIR too"},
        {{"--replays", "R", "--replays-drawing", "autopilot.so", "--in-process"},
         "not with --in-process"},
        {{"--replays", "R", "--replays-drawing", "nobody.so"},
         "--replays-drawing nobody.so: no pilot of this contest"},
        {{"--replays", "R", "--replays-drawing", "a.so,,b.so"}, "an empty pilot name"},
    };
    for (const auto& [arguments, why] : refusals) {
        std::vector<std::string> with = {"--seeds", "3", "--quiet"};
        with.insert(with.end(), arguments.begin(), arguments.end());
        const Batch_Run refused = Run_Batch(dir, with);
        EXPECT_EQ(refused.status, 2) << Describe(refused);
        EXPECT_NE(refused.err.find(why), std::string::npos) << refused.err;
    }

    const Batch_Run run = Run_Batch(
        dir, {"--seeds", "3", "--max-flight", "25", "--replays", "R", "--jsonl", "rows.jsonl",
              "--replays-drawing", "autopilot.so,zzd_flooder.so,zzd_forger.so"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    const std::string files = "autopilot.so, zzd_flooder.so, zzd_forger.so";
    EXPECT_NE(run.out.find("DEBUG RUN, not for official results: the drawing of " + files),
              std::string::npos)
        << run.out;
    const std::string jsonl = Read_File(dir + "/rows.jsonl");
    EXPECT_NE(jsonl.find("\"debug_run\":true,\"replays_drawing\":[\"autopilot.so\","
                         "\"zzd_flooder.so\",\"zzd_forger.so\"]}\n"),
              std::string::npos)
        << jsonl.substr(0, jsonl.find('\n'));

    Replay::Replay_File replay;
    std::string error;
    const std::string path = dir + "/R/map-0000-seed-3.replay";
    ASSERT_TRUE(Replay::Read_Replay_File(path, &replay, &error)) << error;
    ASSERT_TRUE(replay.drawing);
    std::map<std::string, const Replay::Lander_Record*> by_file;
    for (const Replay::Lander_Record& lander : replay.landers) by_file[lander.file_name] = &lander;
    ASSERT_EQ(by_file.size(), 4u);

    // The autopilot draws its rays, its way and two labels in every step.
    const Replay::Lander_Record& autopilot = *by_file.at("autopilot.so");
    EXPECT_TRUE(autopilot.drawing_recorded);
    EXPECT_FALSE(autopilot.drawing_cut);
    EXPECT_EQ(autopilot.drawing.size(), autopilot.steps);
    for (const Replay::Drawn_Step& step : autopilot.drawing) {
        EXPECT_GE(step.lines.size(), 8u) << step.step;
        ASSERT_EQ(step.texts.size(), 2u) << step.step;
        EXPECT_EQ(step.texts[0].text.rfind("Autopilot: ", 0), 0u) << step.texts[0].text;
    }
    const Replay::Lander_Record& dropstone = *by_file.at("dropstone.so");
    EXPECT_FALSE(dropstone.drawing_recorded);
    EXPECT_TRUE(dropstone.drawing.empty());

    // The flood: of each step's first 64 lines (the host's capacity) the 32 finite ones, its
    // first 8 texts (null ones empty, long ones cut), until the flight's cap cut it.
    const Replay::Lander_Record& flooder = *by_file.at("zzd_flooder.so");
    EXPECT_TRUE(flooder.drawing_cut);
    ASSERT_FALSE(flooder.drawing.empty());
    EXPECT_LT(flooder.drawing.back().step, flooder.steps);
    std::size_t bytes = 0;
    for (const Replay::Drawn_Step& step : flooder.drawing) {
        bytes += Replay::Drawn_Step_Bytes(step);
        ASSERT_EQ(step.lines.size(), Replay::Max_Drawn_Lines / 2);
        ASSERT_EQ(step.texts.size(), Replay::Max_Drawn_Texts);
        for (const Replay::Drawn_Line& line : step.lines) EXPECT_EQ(line.x1, 1e30f);
        EXPECT_EQ(step.texts[0].text, "");
        EXPECT_EQ(step.texts[1].text, std::string(Replay::Max_Drawn_Text_Bytes, 'w'));
    }
    EXPECT_LE(bytes, Replay::Max_Drawing_Bytes);
    EXPECT_GT(bytes + 2000, Replay::Max_Drawing_Bytes);

    // The forgery: the counts clamped, what is not finite dropped, the flag read as set, the
    // text cut at its capacity and its control bytes made spaces.
    const Replay::Lander_Record& forger = *by_file.at("zzd_forger.so");
    ASSERT_EQ(forger.drawing.size(), forger.steps);
    for (const Replay::Drawn_Step& step : forger.drawing) {
        ASSERT_EQ(step.lines.size(), 1u);
        EXPECT_TRUE(step.lines[0].screen_space);
        EXPECT_EQ(step.lines[0].x2, 2.0f);
        ASSERT_EQ(step.texts.size(), 1u);
        EXPECT_EQ(step.texts[0].text, "AAA A " + std::string(57, 'A'));
    }

    // The replay flies again; merging the run says it is a debug run.
    const Batch_Run verified = Run_Batch(dir, {"verify", path});
    EXPECT_EQ(verified.status, 0) << Describe(verified);
    const Batch_Run merged = Run_Batch(dir, {"merge", "--report", "merged.txt", "rows.jsonl"});
    ASSERT_EQ(merged.status, 0) << Describe(merged);
    EXPECT_NE(merged.err.find("rows.jsonl is a debug run (--replays-drawing " + files +
                              "): the merged contest is one too, not for official results"),
              std::string::npos)
        << merged.err;
    EXPECT_NE(merged.out.find("DEBUG RUN"), std::string::npos) << merged.out;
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
    const Batch_Run whole =
        Run_Batch(dir, with({"--jobs", "1", "--report", "whole.txt", "--csv", "whole.csv"}));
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
    EXPECT_EQ(Ending_Columns(Read_File(dir + "/merged.csv")),
              Ending_Columns(Read_File(dir + "/whole.csv")))
        << "merge carries why each flight ended";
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

// compare: two builds of one file name told apart by their folders (one pilot against itself
// ties everywhere); flying two pilots prints what comparing their two earlier runs prints;
// runs of other maps, of two pilots, and wrong operands or options are refused.
TEST(Batch_Program, Compare_Two_Versions_Map_By_Map) {
    const std::string dir = Make_Dir("batch_compare", {"autopilot.so", "hoverfly.so"});
    for (const char* version : {"v1", "v2"}) {
        fs::create_directory(fs::path(dir) / version);
        fs::copy_file(fs::path(dir) / "autopilot.so", fs::path(dir) / version / "autopilot.so");
    }
    Batch_Run run = Run_Batch(dir, {"compare", "v1/autopilot.so", "v2/autopilot.so", "--seeds",
                                    "1-3", "--jobs", "2", "--replays", "replays"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    EXPECT_NE(run.out.find("A: v1/autopilot.so (AI name \"Autopilot\")\nB: v2/autopilot.so"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("interval [+0.00, +0.00]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the same on 3.\nA and B scored the same on every map."),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(fs::path(dir) / "replays/b/map-0002-seed-3.replay"));

    run = Run_Batch(dir, {"compare", "autopilot.so", "hoverfly.so", "--seeds", "1-3",
                          "--in-process", "--quiet"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    EXPECT_EQ(Count_Lines(run.out, "    "), 3 + 3) << "three maps, three of them differ\n"
                                                   << run.out;
    const std::string flown = run.out;
    for (const auto& [pilot, jsonl] :
         {std::pair<const char*, const char*>{"autopilot.so", "a.jsonl"},
          {"hoverfly.so", "b.jsonl"}}) {
        run = Run_Batch(dir, {"--pilots", pilot, "--seeds", "1-3", "--in-process", "--quiet",
                              "--jsonl", jsonl});
        ASSERT_EQ(run.status, 0) << Describe(run);
    }
    run = Run_Batch(dir, {"compare", "a.jsonl", "b.jsonl"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    EXPECT_EQ(run.out, flown);

    run = Run_Batch(dir, {"--seeds", "1-2", "--in-process", "--quiet", "--jsonl", "both.jsonl"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    run = Run_Batch(dir, {"--pilots", "hoverfly.so", "--seeds", "1,2,4", "--in-process", "--quiet",
                          "--jsonl", "other.jsonl"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"a.jsonl", "other.jsonl"}, "map 2 is seed 3 in a.jsonl, seed 4 in other.jsonl"},
        {{"a.jsonl", "both.jsonl"}, "both.jsonl holds 2 pilots"},
        {{"a.jsonl", "b.jsonl", "--seeds", "1-3"}, "give no options for flying"},
        {{"a.jsonl", "hoverfly.so"}, "compare takes two pilots (NAME.so) or two earlier runs"},
        {{"a.jsonl"}, "compare needs two pilot files"},
        {{"autopilot.so", "absent.so"}, "absent.so: no such pilot file"},
        {{"autopilot.so", "hoverfly.so", "--csv", "x.csv"}, "unknown option \"--csv\" for compare"},
    };
    for (const auto& [operands, named] : refused) {
        std::vector<std::string> arguments = {"compare"};
        arguments.insert(arguments.end(), operands.begin(), operands.end());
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
