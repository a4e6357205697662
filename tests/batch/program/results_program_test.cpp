// The results database and --resume on the program, each case in a scratch copy of the run
// directory: two contests (a whole run and a merge) appended to one database and queried with
// the sqlite3 command line by the queries docs/results-database.md gives, and a run killed
// mid-way, resumed, and compared with a run that was never interrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch/merge.h"
#include "replay/replay_format.h"
#include "support/program_run.h"
#include "support/report_reader.h"

namespace {

using namespace E2E;
namespace fs = std::filesystem;

Program_Output Run_Batch(const std::string& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "./quarn_batch");
    return Run_To_End(arguments, dir);
}

std::string Describe(const Program_Output& run) {
    return "status " + std::to_string(run.status) + "\nstdout:\n" + run.out + "\nstderr:\n" +
           run.err;
}

std::string Make_Dir(const std::string& name, const std::vector<std::string>& pilots) {
    std::string error;
    const std::string dir = Make_Run_Directory(name, pilots, "", &error);
    EXPECT_FALSE(dir.empty()) << error;
    return dir;
}

int Count_Lines(const std::string& text, const std::string& start) {
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) ++n;
    return n;
}

// What sqlite3 prints for `sql` (read from a file, as a user runs a saved query) on the
// database, as CSV without its carriage returns; `parameters` are ".parameter set" commands
// given before it.
std::string Sqlite(const std::string& dir, const std::string& sql,
                   const std::vector<std::string>& parameters = {}) {
    std::vector<std::string> argv = {"sqlite3", "-batch", "-bail", "-csv"};
    for (const std::string& parameter : parameters) {
        argv.push_back("-cmd");
        argv.push_back(".parameter set " + parameter);
    }
    std::ofstream(dir + "/query.sql") << sql;
    argv.push_back("league.db");
    argv.push_back(".read query.sql");
    std::string output;
    EXPECT_EQ(Run_Command(argv, dir, 60.0, &output), 0) << sql;
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    return output;
}

// A fenced block of docs/results-database.md: the sql block whose first line is `first`.
std::string Documented_Block(const std::string& first) {
    const std::string doc = Read_File(std::string(QUARN_SOURCE_DIR) + "/docs/results-database.md");
    const std::string fence = "```sql\n" + first;
    const std::size_t start = doc.find(fence);
    EXPECT_NE(start, std::string::npos) << first;
    if (start == std::string::npos) return "";
    const std::size_t body = start + 7;
    return doc.substr(body, doc.find("```", body) - body);
}

std::string Two_Decimals(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Hash_Of(const Batch::Contest_Header& header, const std::string& file) {
    for (std::size_t i = 0; i < header.pilot_files.size(); ++i) {
        if (header.pilot_files[i] != file) continue;
        return header.pilot_hashes[i];
    }
    ADD_FAILURE() << file << " flew in no contest";
    return "";
}

// A whole run and a merge of two shards go into one database (a shard and a second append of
// the merge add nothing); the documented schema is the file's, and each documented query
// gives what the contests' own JSON lines say.
TEST(Results_Database, Documented_Queries_Over_Two_Contests) {
    const std::string dir = Make_Dir("results_two_contests", Shipped_Pilots());
    Program_Output run =
        Run_Batch(dir, {"--seeds", "1-3", "--jsonl", "one.jsonl", "--sqlite", "league.db"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    EXPECT_TRUE(std::regex_search(run.err, std::regex("contest 1 \\(digest [0-9a-f]{64}\\) added "
                                                      "to /.*/league\\.db\n")))
        << run.err;

    const std::vector<std::string> second = {"--seeds", "4-7", "--pilots",
                                             "autopilot.so,dropstone.so", "--quiet"};
    auto with = [](std::vector<std::string> arguments, const std::vector<std::string>& more) {
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    run = Run_Batch(dir, with(second, {"--shard", "0/2", "--sqlite", "league.db"}));
    EXPECT_EQ(run.status, 2) << Describe(run);
    EXPECT_NE(run.err.find("parts meet in merge, not in a database on a shared file system"),
              std::string::npos)
        << run.err;
    for (const char* shard : {"0/2", "1/2"}) {
        run = Run_Batch(dir, with(second, {"--shard", shard}));
        ASSERT_EQ(run.status, 0) << Describe(run);
    }
    const std::vector<std::string> merge = {"merge",    "--jsonl",          "two.jsonl",
                                            "--sqlite", "league.db",        "part-0-of-2.jsonl",
                                            "--quiet",  "part-1-of-2.jsonl"};
    run = Run_Batch(dir, merge);
    ASSERT_EQ(run.status, 0) << Describe(run);
    EXPECT_NE(run.err.find("contest 2 (digest "), std::string::npos) << run.err;
    run = Run_Batch(dir, merge);
    ASSERT_EQ(run.status, 0) << Describe(run);
    EXPECT_TRUE(std::regex_search(
        run.err, std::regex("league\\.db holds this contest already, as contest 2 \\(digest "
                            "[0-9a-f]{64}\\): nothing added\n")))
        << run.err;
    EXPECT_EQ(Sqlite(dir,
                     "SELECT (SELECT count(*) FROM contests), (SELECT count(*) FROM pilots), "
                     "(SELECT count(*) FROM maps), (SELECT count(*) FROM flights)"),
              "2,5,7,17\n");

    // The schema is the one documented, word for word.
    std::string schema;
    ASSERT_EQ(Run_Command({"sqlite3", "league.db", ".schema"}, dir, 60.0, &schema), 0);
    EXPECT_EQ(schema, Documented_Block("CREATE TABLE contests"));

    // What the queries must give, from the contests' JSON lines (scores as stored: floats).
    std::vector<Batch::Contest_Part> contests(2);
    std::string error;
    ASSERT_TRUE(Batch::Read_Part(dir + "/one.jsonl", "", &contests[0], &error)) << error;
    ASSERT_TRUE(Batch::Read_Part(dir + "/two.jsonl", "", &contests[1], &error)) << error;
    struct Pilot_Record {
        std::string name;
        int contests = 0, flights = 0, landed = 0;
        double sum = 0.0;
        std::vector<std::string> history;  // per contest: maps, landed, total, mean
    };
    std::map<std::string, Pilot_Record> by_hash;
    // Score of each (contest, map, file).
    std::map<std::tuple<int, int, std::string>, float> scores;
    for (std::size_t c = 0; c < contests.size(); ++c) {
        const Batch::Contest_Header& h = contests[c].header;
        for (std::size_t k = 0; k < h.pilot_files.size(); ++k) {
            Pilot_Record& pilot = by_hash[Hash_Of(h, h.pilot_files[k])];
            pilot.name = h.pilot_names[k];
            ++pilot.contests;
            int maps = 0, landed = 0;
            double total = 0.0;
            for (const Batch::Map_Outcome& map : contests[c].maps) {
                const Batch::Flight_Outcome& f = map.landers[k];
                const double score = f.block.terms.score;
                scores[{static_cast<int>(c) + 1, map.index, h.pilot_files[k]}] =
                    f.block.terms.score;
                const bool on_ground = f.block.flight.state == Game_State::Landed;
                ++maps;
                landed += on_ground;
                total += score;
                ++pilot.flights;
                pilot.landed += on_ground;
                pilot.sum += score;
            }
            pilot.history.push_back(std::to_string(c + 1) + "," + h.pilot_files[k] + "," +
                                    std::to_string(maps) + "," + std::to_string(landed) + "," +
                                    Two_Decimals(total) + "," + Two_Decimals(total / maps));
        }
    }

    std::vector<std::pair<double, std::string>> board;
    for (const auto& [hash, p] : by_hash)
        board.emplace_back(-p.sum / p.flights,
                           hash + "," + p.name + "," + std::to_string(p.contests) + "," +
                               std::to_string(p.flights) + "," + std::to_string(p.landed) + "," +
                               Two_Decimals(p.sum / p.flights) + "\n");
    std::sort(board.begin(), board.end());
    std::string leaderboard;
    for (const auto& row : board) leaderboard += row.second;
    EXPECT_EQ(Sqlite(dir, Documented_Block("-- leaderboard")), leaderboard);

    // The history's lines without their "appended" moment, which must be an ISO 8601 UTC time.
    const std::string dropstone = Hash_Of(contests[0].header, "dropstone.so");
    std::string history =
        Sqlite(dir, Documented_Block("-- history"), {"@hash '" + dropstone + "'"});
    const std::regex appended(",[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z,");
    EXPECT_EQ(std::distance(std::sregex_iterator(history.begin(), history.end(), appended),
                            std::sregex_iterator()),
              2)
        << history;
    history = std::regex_replace(history, appended, ",");
    EXPECT_EQ(history, by_hash[dropstone].history[0] + "\n" + by_hash[dropstone].history[1] + "\n");

    // Both ways round: every map where one scored more than the other, and no other.
    const std::string autopilot = Hash_Of(contests[0].header, "autopilot.so");
    for (const auto& [a, b] : {std::pair<std::string, std::string>{"autopilot.so", "dropstone.so"},
                               {"dropstone.so", "autopilot.so"}}) {
        std::string expected;
        for (std::size_t c = 0; c < contests.size(); ++c) {
            for (const Batch::Map_Outcome& map : contests[c].maps) {
                const int contest = static_cast<int>(c) + 1;
                const float sa = scores.at({contest, map.index, a});
                const float sb = scores.at({contest, map.index, b});
                if (sa > sb)
                    expected += std::to_string(contest) + "," + std::to_string(map.index) + "," +
                                std::to_string(map.seed) + "," + Two_Decimals(sa) + "," +
                                Two_Decimals(sb) + "\n";
            }
        }
        const std::string hash_a = a == "autopilot.so" ? autopilot : dropstone;
        const std::string hash_b = a == "autopilot.so" ? dropstone : autopilot;
        EXPECT_EQ(Sqlite(dir, Documented_Block("-- beaten"),
                         {"@a '" + hash_a + "'", "@b '" + hash_b + "'"}),
                  expected)
            << a << " over " << b;
    }
}

// The CSV with its longest_update_ms column masked, the JSON lines with their measured times.
std::string Masked_Csv(const std::string& csv) {
    std::istringstream lines(csv);
    std::string masked;
    const std::regex column("^((?:[^,]*,){19})[^,]*");
    for (std::string line; std::getline(lines, line);)
        masked += std::regex_replace(line, column, "$1#") + "\n";
    return masked;
}
// The JSON lines and the summary with what differs between two runs of one contest masked:
// the measured update times, and the provenance's date and command line (so also the digest of
// the lines, which covers them).
std::string Masked_Jsonl(const std::string& jsonl) {
    std::string masked = std::regex_replace(
        jsonl, std::regex("(\"longest_update_ms\":|\"longest_tick\":)[-0-9.e+]+"), "$1#");
    masked = std::regex_replace(masked, std::regex("\"date\":\"[^\"]*\""), "\"date\":#");
    masked = std::regex_replace(masked, std::regex("\"command\":\\[[^\\]]*\\]"), "\"command\":#");
    return std::regex_replace(masked, std::regex("\"rows_sha256\":\"[0-9a-f]*\""),
                              "\"rows_sha256\":#");
}

std::string Masked_Summary(const std::string& out) {
    return std::regex_replace(out, std::regex("\n  (date|command): [^\n]*"), "\n  $1: #");
}

std::vector<std::uint8_t> Replay_Without_Tick_Times(const std::string& path) {
    Replay::Replay_File replay;
    std::string error;
    EXPECT_TRUE(Replay::Read_Replay_File(path, &replay, &error)) << error;
    for (Replay::Lander_Record& lander : replay.landers) lander.end.longest_tick_seconds = 0.0;
    return Replay::Encode_Replay(replay);
}

// Launchers of pilot hosts (bubblewrap as the runner started it, or a host started without it)
// left working in `dir`: processes of this PID namespace whose command line starts a host.
// Processes inside a sandbox's PID namespace (bubblewrap's own child and the host under it) are
// not counted here: Batch_Referee.A_Killed_Runner_Leaves_No_Pilot_Host checks that they end
// with a killed runner, naming them by that run's pilot files.
int Launchers_Left_In(const std::string& dir) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", ec);
        if (ec || cwd != fs::path(dir)) continue;
        const std::string status = Read_File(entry.path().string() + "/status");
        const std::size_t ns = status.find("NSpid:");
        if (ns == std::string::npos) continue;
        const std::string ids = status.substr(ns, status.find('\n', ns) - ns);
        const bool in_sandbox_namespace =
            ids.find_first_of(" \t", ids.find_first_not_of(" \t", 6)) != std::string::npos;
        if (!in_sandbox_namespace &&
            Read_File(entry.path().string() + "/cmdline").find("quarn_pilot_host") !=
                std::string::npos)
            ++count;
    }
    return count;
}

// A run killed by SIGKILL after a few maps (its JSON lines then torn mid-line as a write cut
// short leaves them; the kill may also fall between a map's rows and its replay) leaves none of
// its hosts' launchers behind, goes on with --resume and ends with every output of a run that
// was never interrupted: report, CSV, JSON lines, page, replays, summary and database (but for
// the measured update times). A resume with other settings or other pilots is refused.
TEST(Resume, Killed_Run_Resumed_Gives_The_Outputs_Of_One_Run) {
    const std::vector<std::string> pilots = {"autopilot.so", "dropstone.so"};
    const std::string whole = Make_Dir("resume_whole", pilots);
    const std::string cut = Make_Dir("resume_cut", pilots);
    for (const std::string& dir : {whole, cut}) {
        std::error_code ec;
        fs::copy_file(fs::path(QUARN_FAULT_PILOT_DIR) / "fault_slow.so", fs::path(dir) / "slow.so",
                      ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    const std::vector<std::string> arguments = {
        "--seeds",   "1-10",    "--jobs",     "1",         "--csv",
        "rows.csv",  "--jsonl", "rows.jsonl", "--html",    "contest.html",
        "--replays", "replays", "--sqlite",   "league.db", "--quiet"};
    const Program_Output uninterrupted = Run_Batch(whole, arguments);
    ASSERT_EQ(uninterrupted.status, 0) << Describe(uninterrupted);

    {
        Child_Process child;
        std::vector<std::string> argv = {"./quarn_batch"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(child.Start(argv, cut, cut + "/stdout.txt", cut + "/stderr.txt"));
        const double give_up = Now_Seconds() + 200.0;
        while (child.Running() && Now_Seconds() < give_up &&
               Count_Lines(Read_File(cut + "/rows.jsonl"), "{\"type\":\"map\"") < 3)
            Sleep_Seconds(0.005);
        ASSERT_TRUE(child.Running())
            << "the run ended before it could be killed: " << child.Describe();
        child.Kill();
    }
    // The launchers of its pilot hosts go with it.
    const double deadline = Now_Seconds() + 10.0;
    while (Launchers_Left_In(fs::canonical(cut).string()) > 0 && Now_Seconds() < deadline)
        Sleep_Seconds(0.05);
    EXPECT_EQ(Launchers_Left_In(fs::canonical(cut).string()), 0);
    const std::string left = Read_File(cut + "/rows.jsonl");
    ASSERT_EQ(Count_Lines(left, "{\"type\":\"end\""), 0);
    std::ofstream(cut + "/rows.jsonl", std::ios::app) << "{\"type\":\"lander\",\"map\":4,\"se";

    std::vector<std::string> resume = arguments;
    resume.push_back("--resume");
    resume.erase(std::find(resume.begin(), resume.end(), "--quiet"));
    const Program_Output resumed = Run_Batch(cut, resume);
    ASSERT_EQ(resumed.status, 0) << Describe(resumed);
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(
        resumed.err, counts,
        std::regex(
            "resuming: ([0-9]+) of 10 maps were flown; flying the other ([0-9]+); cut off "
            "[0-9]+ bytes after its last whole map \\(line [0-9]+ is cut short\\)(; the maps "
            "from map [0-9]+ on, whose replay is missing or cut short)?\n")))
        << resumed.err;
    EXPECT_GE(std::stoi(counts[1]), 2);
    EXPECT_EQ(Count_Lines(resumed.err, "map "), std::stoi(counts[2])) << "only the maps it lacked";

    EXPECT_EQ(Masked_Update_Times(Read_File(cut + "/results.txt")),
              Masked_Update_Times(Read_File(whole + "/results.txt")));
    EXPECT_EQ(Masked_Csv(Read_File(cut + "/rows.csv")), Masked_Csv(Read_File(whole + "/rows.csv")));
    EXPECT_EQ(Masked_Jsonl(Read_File(cut + "/rows.jsonl")),
              Masked_Jsonl(Read_File(whole + "/rows.jsonl")));
    // The page's footer holds the provenance, whose date and command line differ.
    const auto masked_page = [](const std::string& page) {
        return std::regex_replace(
            page, std::regex("<th>(date|command)</th><td class=\"name\">[^<]*"), "<th>$1</th>#");
    };
    EXPECT_EQ(masked_page(Read_File(cut + "/contest.html")),
              masked_page(Read_File(whole + "/contest.html")));
    EXPECT_EQ(Masked_Summary(resumed.out), Masked_Summary(uninterrupted.out));
    // The resumed file's digest covers the lines it kept as well as those it added: merge
    // takes it as a whole part.
    const Program_Output merged = Run_Batch(cut, {"merge", "--report", "merged.txt", "rows.jsonl"});
    EXPECT_EQ(merged.status, 0) << Describe(merged);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(whole + "/replays"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> cut_names;
    for (const auto& entry : fs::directory_iterator(cut + "/replays"))
        cut_names.push_back(entry.path().filename().string());
    std::sort(cut_names.begin(), cut_names.end());
    ASSERT_EQ(cut_names, names);
    ASSERT_EQ(names.size(), 10u) << "a replay per map and no parts folder left";
    for (const std::string& name : names)
        EXPECT_EQ(Replay_Without_Tick_Times(cut + "/replays/" + name),
                  Replay_Without_Tick_Times(whole + "/replays/" + name))
            << name;
    const std::string flights =
        "SELECT count(DISTINCT contest), group_concat(map || ':' || lander || ':' || score || ':' "
        "|| steps, ' ') FROM flights";
    EXPECT_EQ(Sqlite(cut, flights), Sqlite(whole, flights));

    // The file is this run's only when everything that decides the flights is the same.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--max-flight", "20"}, "not this run's: it was flown with another --max-flight"},
        {{"--pilots", "autopilot.so,dropstone.so"}, "not this run's: its pilots differ"},
        {{"--unsandboxed"}, "not this run's: it was flown refereed, this run is unsandboxed"},
    };
    for (const auto& [more, why] : refused) {
        std::vector<std::string> again = resume;
        again.insert(again.end(), more.begin(), more.end());
        const Program_Output run = Run_Batch(cut, again);
        EXPECT_EQ(run.status, 2) << Describe(run);
        EXPECT_NE(run.err.find(why), std::string::npos) << Describe(run);
    }
}

}  // namespace
