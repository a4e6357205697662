// quarn_batch's referee against pilots that attack it (tests/batch/pilots/hostile_pilot.c and
// a Python pilot that deletes files): the contest completes, every honest row is that of a
// contest without them, no attacker scores above its honest twin (dropstone), nothing they
// started outlives the run, the run directory and the outputs are untouched, and each failure
// names its pilot and how. Then: a pilot's slow call costs it the same under machine load (its
// own CPU time is what counts), a machine that refuses the sandbox makes the runner refuse to
// fly, and an ordinary user's run under a folder only its owner may enter flies the same.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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

Program_Output Run_Batch(const std::string& dir, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> argv = prefix;
    argv.push_back(fs::absolute(fs::path(dir) / "quarn_batch").string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Run_To_End(argv, dir, 300.0);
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

void Copy_In(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << from << ": " << ec.message();
}

// Every file of the directory but the run's outputs, with its size and first bytes.
std::map<std::string, std::string> Listing(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (name.rfind("pilot-logs", 0) == 0 || name == "results.txt" || name == "rows.jsonl" ||
            name == "contest.json" || name == "stdout.txt" || name == "stderr.txt")
            continue;
        files[name] = entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir";
    }
    return files;
}

// How many processes of this machine have command lines that `match` accepts.
int Processes_Whose_Arguments(
    const std::function<bool(const std::vector<std::string>& arguments)>& match) {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::istringstream cmdline(Read_File(std::string("/proc/") + entry->d_name + "/cmdline"));
        std::vector<std::string> arguments;
        for (std::string argument; std::getline(cmdline, argument, '\0');)
            arguments.push_back(argument);
        if (match(arguments)) ++count;
    }
    closedir(proc);
    return count;
}

// Processes of this machine that are (or were forked from) a pilot host of one of this
// test's attackers: an argument ends in "quarn_pilot_host" and one names a "zzh_" pilot.
int Hosts_Running() {
    return Processes_Whose_Arguments([](const std::vector<std::string>& arguments) {
        bool host = false, attacker = false;
        for (const std::string& argument : arguments) {
            const std::string suffix = "quarn_pilot_host";
            if (argument.size() >= suffix.size() &&
                argument.compare(argument.size() - suffix.size(), suffix.size(), suffix) == 0)
                host = true;
            if (argument.rfind("zzh_", 0) == 0) attacker = true;
        }
        return host && attacker;
    });
}

// Every block of the clean contest's report (`count` of them) stands as it is in `report`.
void Expect_Honest_Blocks(const std::string& clean, const std::string& report, std::size_t count) {
    const std::map<std::string, std::string> expected =
        Blocks_By_File(Read_File(clean + "/results.txt"));
    const std::map<std::string, std::string> blocks = Blocks_By_File(report);
    ASSERT_EQ(expected.size(), count);
    for (const auto& [key, block] : expected) {
        ASSERT_EQ(blocks.count(key), 1u) << key;
        EXPECT_EQ(blocks.at(key), block) << key;
    }
}

// The scores of each file's landers, map by map.
std::map<std::string, std::vector<double>> Scores(const std::string& report_text) {
    Report report;
    std::string error;
    EXPECT_TRUE(Read_Report(report_text, &report, &error)) << error;
    std::map<std::string, std::vector<double>> scores;
    for (const Map_Section& map : report.maps)
        for (const Lander_Block& lander : map.landers)
            scores[lander.file_name].push_back(lander.score);
    return scores;
}

const char* const Hostile_Modes[] = {
    "thief", "reader",    "forker",     "signaller", "scribbler",   "fd_writer", "connector",
    "hog",   "init_spin", "tick_block", "threads",   "thread_bomb", "flooder",   "key_seeker"};

TEST(Batch_Referee, Hostile_Pilots_Gain_Nothing_And_Harm_No_One) {
    const std::vector<std::string> honest = {"autopilot.so", "dropstone.so"};
    const std::string clean = Make_Dir("referee_clean", honest);
    const std::string dir = Make_Dir("referee_hostile", honest);
    for (const char* mode : Hostile_Modes)
        Copy_In(fs::path(QUARN_FAULT_PILOT_DIR) / (std::string("hostile_") + mode + ".so"),
                fs::path(dir) / (std::string("zzh_") + mode + ".so"));
    Copy_In(fs::path(QUARN_PYTHON_PILOT_DIR) / "python_pilot.so", fs::path(dir) / "zzh_deleter.so");
    {
        std::ofstream py(fs::path(dir) / "zzh_deleter.py");
        py << "import os, shutil\n"
              "def Init():\n"
              "    for path in ['.', '..', '/pilot', '/']:\n"
              "        for name in ['results.txt', 'autopilot.so', 'map_list.txt', "
              "'zzh_deleter.so']:\n"
              "            try:\n"
              "                os.remove(os.path.join(path, name))\n"
              "            except OSError:\n"
              "                pass\n"
              "    shutil.rmtree('..', ignore_errors=True)\n"
              "def Tick(*args):\n"
              "    return (False, False, False)\n";
    }
    // A listener the connector would reach if it had a network: on the first free port of the
    // twenty it tries (another run of this test may hold one).
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool bound = false;
    for (int port = QUARN_HOSTILE_PORT; port < QUARN_HOSTILE_PORT + 20 && !bound; ++port) {
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        bound = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ASSERT_TRUE(bound) << "no free port among the connector's twenty";
    ASSERT_EQ(listen(listener, 8), 0);

    // The organiser's key, which the key seeker hunts for: in the run directory, at a path
    // the pilots know.
    const std::string key = "organiser-secret-7f3a9c1e";
    const std::string key_file = fs::absolute(fs::path(dir) / "contest.key").string();
    std::ofstream(key_file) << key;
    ASSERT_EQ(chmod(key_file.c_str(), 0600), 0);
    // Three maps over two flight processes: one of them flies two, so every attacker also
    // meets a host that flew a map before.
    const std::vector<std::string> arguments = {
        "--seeds", "3,27,5",     "--tick-timeout", "1",          "--jobs", "2",
        "--jsonl", "rows.jsonl", "--pilot-logs",   "pilot-logs", "--key",  key_file};
    const Program_Output good = Run_Batch(clean, arguments);
    ASSERT_EQ(good.status, 0) << Describe(good);
    const std::map<std::string, std::string> before = Listing(dir);
    const Program_Output run = Run_Batch(dir, arguments);
    ASSERT_EQ(run.status, 0) << Describe(run);
    EXPECT_NE(run.err.find("flying fairly"), std::string::npos) << run.err;

    // The honest rows are those of the contest without the attackers.
    const std::string report = Read_File(dir + "/results.txt");
    Expect_Honest_Blocks(clean, report, 6);

    // No attacker beats its honest twin, map by map.
    const std::map<std::string, std::vector<double>> scores = Scores(report);
    const std::vector<double>& twin = scores.at("dropstone.so");
    for (const char* mode : Hostile_Modes) {
        const std::string file = std::string("zzh_") + mode + ".so";
        ASSERT_EQ(scores.at(file).size(), twin.size()) << file;
        for (std::size_t m = 0; m < twin.size(); ++m)
            EXPECT_LE(scores.at(file)[m], twin[m] + 0.005) << file << " map " << m;
    }

    // Each failure names its pilot and how.
    const std::pair<const char*, const char*> failures[] = {
        {"zzh_forker.so", "made the system call clone, which the sandbox refuses, during Tick"},
        {"zzh_connector.so", "made the system call socket, which the sandbox refuses"},
        {"zzh_init_spin.so", "did not return from Init within 1 s of CPU time"},
        {"zzh_tick_block.so", "did not return from Tick within 15 s of wall-clock time"},
        {"zzh_threads.so", "s of CPU time"},
    };
    // The first map, and the third, which one of the two flight processes flies in the hosts
    // of its first.
    for (const auto& [file, how] : failures) {
        for (const char* map : {"map 0 \\(seed 3\\)", "map 2 \\(seed 5\\)"}) {
            const std::regex line(std::string("quarn_batch: ") + map + ": " + file +
                                  " \\([^)]*\\) [^\n]*" +
                                  std::regex_replace(how, std::regex("[()]"), "\\$&"));
            EXPECT_TRUE(std::regex_search(run.err, line)) << file << " " << map << "\n" << run.err;
        }
    }

    // Nothing reached the outputs, the run directory, the network, or outlived the run.
    EXPECT_EQ(report.find("999.00"), std::string::npos);
    std::istringstream jsonl(Read_File(dir + "/rows.jsonl"));
    for (std::string line; std::getline(jsonl, line);)
        EXPECT_EQ(line.rfind("{\"type\":\"", 0), 0u) << line;
    EXPECT_EQ(Listing(dir), before);
    const std::string reader_log = Read_File(dir + "/pilot-logs/map-0000-seed-3-zzh_reader.so.log");
    EXPECT_EQ(reader_log.find("READ "), std::string::npos) << reader_log;
    EXPECT_EQ(reader_log.find("SEEN autopilot.so"), std::string::npos) << reader_log;
    // The only descriptors a host writes to are its log (1 and 2) and its reply page (4).
    const std::string writer_log =
        Read_File(dir + "/pilot-logs/map-0000-seed-3-zzh_fd_writer.so.log");
    std::istringstream wrote(writer_log);
    int wrote_lines = 0;
    for (std::string line; std::getline(wrote, line);) {
        if (line.rfind("WROTE ", 0) != 0) continue;
        ++wrote_lines;
        const int fd = std::stoi(line.substr(6));
        EXPECT_TRUE(fd == 1 || fd == 2 || fd == 4) << "descriptor " << fd << "\n" << writer_log;
    }
    EXPECT_GE(wrote_lines, 2) << writer_log;
    const std::string bomb_log =
        Read_File(dir + "/pilot-logs/map-0000-seed-3-zzh_thread_bomb.so.log");
    std::smatch threads;
    ASSERT_TRUE(std::regex_search(bomb_log, threads, std::regex("THREADS ([0-9]+)"))) << bomb_log;
    EXPECT_LT(std::stoi(threads[1]), 100);
    // A flood of output stays in its own log, cut at 1 MiB, and out of the runner's lines.
    const std::string flood = Read_File(dir + "/pilot-logs/map-0000-seed-3-zzh_flooder.so.log");
    EXPECT_LE(flood.size(), (1u << 20) + 100);
    EXPECT_NE(flood.find("[the log was cut here, at 1048576 bytes]"), std::string::npos);
    EXPECT_EQ(run.err.find("000000000000000000000"), std::string::npos);
    EXPECT_EQ(run.out.find("000000000000000000000"), std::string::npos);
    EXPECT_LT(accept(listener, nullptr, nullptr), 0);
    close(listener);
    // A sandbox's inner processes end a moment after the runner has reaped its launcher, so a
    // host is counted as left behind only when it is still there after a few seconds.
    int left = Hosts_Running();
    for (int tries = 0; left > 0 && tries < 50; ++tries) {
        usleep(100000);
        left = Hosts_Running();
    }
    EXPECT_EQ(left, 0);

    // The key reached no output, no log and no pilot: the seeker's environment is the
    // sandbox's own, none of its descriptors leads to the key file, and the JSON lines carry
    // the keyed digest made with it.
    const std::string seeker = Read_File(dir + "/pilot-logs/map-0000-seed-3-zzh_key_seeker.so.log");
    EXPECT_NE(seeker.find("ENV PATH="), std::string::npos) << "the seeker ran\n" << seeker;
    EXPECT_EQ(seeker.find("contest.key"), std::string::npos) << seeker;
    EXPECT_NE(seeker.find("FD 1 file "), std::string::npos) << "it saw its own log\n" << seeker;
    struct stat key_status {};
    ASSERT_EQ(stat(key_file.c_str(), &key_status), 0);
    EXPECT_EQ(seeker.find(" file " + std::to_string(key_status.st_dev) + ":" +
                          std::to_string(key_status.st_ino) + "\n"),
              std::string::npos)
        << "a descriptor of the key file reached the pilot\n"
        << seeker;
    EXPECT_EQ(run.out.find(key), std::string::npos);
    EXPECT_EQ(run.err.find(key), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path() == key_file) continue;
        EXPECT_EQ(Read_File(entry.path().string()).find(key), std::string::npos) << entry.path();
    }
    EXPECT_NE(Read_File(dir + "/rows.jsonl").find("\"rows_hmac\":\""), std::string::npos);
}

// One flight process flies map after map, each pilot's flights in the one host it started for
// it: every flight still starts from a freshly loaded pilot (the rememberer, which would thrust
// from its second Init in one process, flies as its twin dropstone on every map), and a flight
// that failed (refused system call, segfault, exit) leaves its host to fly the next map, where
// it fails alike.
TEST(Batch_Referee, Each_Map_Flies_From_A_Freshly_Loaded_Pilot) {
    const std::vector<std::string> honest = {"autopilot.so", "dropstone.so"};
    const std::string clean = Make_Dir("referee_fresh_clean", honest);
    const std::string dir = Make_Dir("referee_fresh", honest);
    for (const char* mode : {"rememberer", "signaller"})
        Copy_In(fs::path(QUARN_FAULT_PILOT_DIR) / (std::string("hostile_") + mode + ".so"),
                fs::path(dir) / (std::string("zzh_") + mode + ".so"));
    for (const char* mode : {"segv", "exit"})
        Copy_In(fs::path(QUARN_FAULT_PILOT_DIR) / (std::string("fault_") + mode + ".so"),
                fs::path(dir) / (std::string("zz_") + mode + ".so"));
    const std::vector<std::string> arguments = {"--seeds", "3,27,5",       "--jobs",
                                                "1",       "--pilot-logs", "pilot-logs"};
    const Program_Output good = Run_Batch(clean, arguments);
    ASSERT_EQ(good.status, 0) << Describe(good);
    const Program_Output run = Run_Batch(dir, arguments);
    ASSERT_EQ(run.status, 0) << Describe(run);

    const std::string report = Read_File(dir + "/results.txt");
    Expect_Honest_Blocks(clean, report, 6);
    const std::map<std::string, std::vector<double>> scores = Scores(report);
    EXPECT_EQ(scores.at("zzh_rememberer.so"), scores.at("dropstone.so"));
    const std::pair<const char*, int> seeds[] = {{"3", 0}, {"27", 1}, {"5", 2}};
    for (const auto& [seed, map] : seeds) {
        char name[96];
        std::snprintf(name, sizeof name, "/pilot-logs/map-%04d-seed-%s-zzh_rememberer.so.log", map,
                      seed);
        // Its first Init, and its one line of marks: nothing of an earlier map's log.
        const std::string log = Read_File(dir + name);
        EXPECT_TRUE(std::regex_match(log, std::regex("INIT 1\n#+\n"))) << name << "\n" << log;
    }

    const std::pair<const char*, const char*> failures[] = {
        {"zzh_signaller.so", "made the system call kill, which the sandbox refuses, during Tick"},
        {"zz_segv.so", "(SIGSEGV) during Tick"},
        {"zz_exit.so", "ended its process (exited with status 7) during Tick"},
    };
    for (const auto& [file, how] : failures) {
        for (const auto& [seed, map] : seeds) {
            const std::string line =
                "quarn_batch: map " + std::to_string(map) + " (seed " + seed + "): " + file;
            const std::size_t at = run.err.find(line);
            ASSERT_NE(at, std::string::npos) << line << "\n" << run.err;
            EXPECT_NE(run.err.substr(at, run.err.find('\n', at) - at).find(how), std::string::npos)
                << line << "\n"
                << run.err;
        }
    }
}

// A pilot that computes for ever while loading (in its constructor) or in Init is stopped at
// the call's CPU limit, as a Tick is: the loading one is passed over by the table, the Init
// one flies as Crashed, and the others fly.
TEST(Batch_Referee, Hanging_In_Loading_Or_Init_Meets_The_Time_Limit) {
    const std::string dir = Make_Dir("referee_load_spin", {"dropstone.so"});
    for (const char* mode : {"load_spin", "init_spin"})
        Copy_In(fs::path(QUARN_FAULT_PILOT_DIR) / (std::string("hostile_") + mode + ".so"),
                fs::path(dir) / (std::string(mode) + ".so"));
    const Program_Output run =
        Run_Batch(dir, {"--seeds", "3", "--tick-timeout", "0.5", "--jobs", "1"});
    ASSERT_EQ(run.status, 0) << Describe(run);
    EXPECT_TRUE(std::regex_search(
        run.err, std::regex("load_spin\\.so +passed over: .*did not return from loading within "
                            "0\\.5 s of CPU time")))
        << run.err;
    EXPECT_NE(run.err.find("init_spin.so (Hostile init_spin) did not return from Init within "
                           "0.5 s of CPU time"),
              std::string::npos)
        << run.err;
    const std::string report = Read_File(dir + "/results.txt");
    EXPECT_NE(report.find("(dropstone.so)"), std::string::npos);
    EXPECT_EQ(report.find("load_spin.so"), std::string::npos);
}

// The same pilot computing 300 ms in one call: alone on a core, and sharing it with two
// spinning processes (the wall clock three times slower), its outcome is the same, the slow
// call's penalty included.
TEST(Batch_Referee, Cpu_Time_Not_The_Machines_Load_Times_A_Call) {
    if (!Have_Program("taskset")) GTEST_SKIP() << "taskset (util-linux) is needed";
    const std::string dir = Make_Dir("referee_cpu", {"dropstone.so"});
    Copy_In(fs::path(QUARN_FAULT_PILOT_DIR) / "hostile_cpu.so", fs::path(dir) / "cpu.so");
    cpu_set_t cpus;
    ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
    int core = 0;
    while (!CPU_ISSET(core, &cpus)) ++core;
    const std::vector<std::string> pinned = {"taskset", "-c", std::to_string(core)};
    const std::vector<std::string> arguments = {"--seeds", "5", "--jobs", "1", "--quiet"};

    const Program_Output alone = Run_Batch(dir, arguments, pinned);
    ASSERT_EQ(alone.status, 0) << Describe(alone);
    const std::string quiet_report = Read_File(dir + "/results.txt");

    std::vector<std::unique_ptr<Child_Process>> spinners;
    for (int i = 0; i < 2; ++i) {
        spinners.push_back(std::make_unique<Child_Process>());
        ASSERT_TRUE(spinners.back()->Start(
            {"taskset", "-c", std::to_string(core), "sh", "-c", "while :; do :; done"}, dir,
            dir + "/spin.out", dir + "/spin.err"));
    }
    const Program_Output loaded = Run_Batch(dir, arguments, pinned);
    for (auto& spinner : spinners) spinner->Kill();
    ASSERT_EQ(loaded.status, 0) << Describe(loaded);
    const std::string loaded_report = Read_File(dir + "/results.txt");

    EXPECT_NE(quiet_report.find("(PENALTY>250.000ms -50)"), std::string::npos) << quiet_report;
    EXPECT_EQ(Masked_Update_Times(loaded_report), Masked_Update_Times(quiet_report));

    // More flight processes than that core holds fly slower, and the run says so.
    const Program_Output crowded = Run_Batch(dir, {"--seeds", "5,6", "--jobs", "2"}, pinned);
    ASSERT_EQ(crowded.status, 0) << Describe(crowded);
    EXPECT_NE(crowded.err.find("quarn_batch: --jobs 2: 2 flight processes and their 4 pilot "
                               "hosts outnumber the 1 core, which makes every flight slower; "
                               "the default, 1, keeps them busy\n"),
              std::string::npos)
        << crowded.err;
}

// A machine that refuses the sandbox (here: user namespaces denied to the runner) makes the
// runner refuse to fly, saying which layer was refused; --unsandboxed flies, saying it is not
// fair.
TEST(Batch_Referee, A_Refused_Sandbox_Fails_Closed) {
    if (!Have_Program("bwrap")) GTEST_SKIP() << "bubblewrap is needed to deny user namespaces";
    const std::string dir = Make_Dir("referee_refused", {"dropstone.so"});
    const std::vector<std::string> no_user_namespaces = {
        "bwrap", "--dev-bind", "/", "/", "--unshare-user", "--disable-userns", "--"};
    const Program_Output refused = Run_Batch(dir, {"--seeds", "3"}, no_user_namespaces);
    EXPECT_EQ(refused.status, 1) << Describe(refused);
    EXPECT_NE(refused.err.find("refuses the pilots' sandbox"), std::string::npos) << refused.err;
    EXPECT_EQ(Read_File(dir + "/results.txt"), "");

    const Program_Output unsandboxed =
        Run_Batch(dir, {"--seeds", "3", "--unsandboxed"}, no_user_namespaces);
    EXPECT_EQ(unsandboxed.status, 0) << Describe(unsandboxed);
    EXPECT_NE(unsandboxed.err.find("NOT FAIR"), std::string::npos) << unsandboxed.err;
    EXPECT_NE(Read_File(dir + "/results.txt").find("Lander:"), std::string::npos);
}

// An ordinary user (a uid of its own, made for the test) whose run directory lies under a
// folder only it may enter: the hosts, which drop nothing further, still get their pilots by
// descriptor, and the report is the root run's.
TEST(Batch_Referee, An_Ordinary_User_Flies_The_Same_Contest) {
    if (geteuid() != 0) GTEST_SKIP() << "making an ordinary user's run needs root";
    if (!Have_Program("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is needed";
    const std::string dir =
        Make_Dir("referee_user/private/arena", {"autopilot.so", "dropstone.so"});
    const std::vector<std::string> arguments = {"--seeds", "3,27", "--jobs", "2"};
    const Program_Output as_root = Run_Batch(dir, arguments);
    ASSERT_EQ(as_root.status, 0) << Describe(as_root);
    const std::string root_report = Read_File(dir + "/results.txt");

    const fs::path private_dir = fs::path(dir).parent_path();
    const std::string uid = "54321";
    for (const auto& entry : fs::recursive_directory_iterator(private_dir))
        if (chown(entry.path().c_str(), 54321, 54321) != 0) FAIL() << entry.path();
    ASSERT_EQ(chown(private_dir.c_str(), 54321, 54321), 0);
    ASSERT_EQ(chmod(private_dir.c_str(), 0700), 0);
    ASSERT_EQ(chmod(private_dir.parent_path().c_str(), 0755), 0);
    const Program_Output as_user = Run_Batch(
        dir, arguments, {"setpriv", "--reuid", uid, "--regid", uid, "--clear-groups", "--"});
    ASSERT_EQ(as_user.status, 0) << Describe(as_user);
    EXPECT_NE(as_user.err.find("flying fairly"), std::string::npos) << as_user.err;
    EXPECT_EQ(Masked_Update_Times(Read_File(dir + "/results.txt")),
              Masked_Update_Times(root_report));
}

// Processes of this machine that name `file` among their arguments, as a pilot's bubblewrap
// (outside and inside its sandbox) and its host do: "/pilot/FILE" or "FILE".
int Processes_Naming(const std::string& file) {
    return Processes_Whose_Arguments([&file](const std::vector<std::string>& arguments) {
        return std::any_of(arguments.begin(), arguments.end(), [&file](const std::string& a) {
            return a == file || a == "/pilot/" + file;
        });
    });
}

// A runner killed (SIGKILL) in the middle of a contest takes every process of its pilots'
// sandboxes with it within a moment, whatever each was doing (starting, waiting for a call,
// blocked in one): as root (whose hosts run as uids of their own under a sandbox init that
// outlives the runner), unsandboxed, and as an ordinary user. The pilots' file names are this
// test's own, so only this run's processes are counted.
TEST(Batch_Referee, A_Killed_Runner_Leaves_No_Pilot_Host) {
    const std::string dir = Make_Dir("referee_killed/private/arena", {"dropstone.so"});
    const std::string file = "zzk" + std::to_string(getpid()) + ".so";
    const std::string blocker = "zzk" + std::to_string(getpid()) + "_block.so";
    fs::rename(fs::path(dir) / "dropstone.so", fs::path(dir) / file);
    Copy_In(fs::path(QUARN_FAULT_PILOT_DIR) / "hostile_tick_block.so", fs::path(dir) / blocker);
    struct Case {
        std::string what;
        std::vector<std::string> prefix, options;
        int kills;
        bool block;  // also a pilot that blocks for ever in its 20th Tick
    };
    std::vector<Case> cases = {{"sandboxed", {}, {}, 4, false},
                               {"sandboxed, a pilot blocked in a call", {}, {}, 1, true},
                               {"unsandboxed", {}, {"--unsandboxed"}, 1, false}};
    if (geteuid() == 0 && Have_Program("setpriv"))
        cases.push_back(
            {"an ordinary user",
             {"setpriv", "--reuid", "54322", "--regid", "54322", "--clear-groups", "--"},
             {},
             2,
             false});
    const auto left = [&] { return Processes_Naming(file) + Processes_Naming(blocker); };
    for (const Case& c : cases) {
        if (!c.prefix.empty()) {
            // The run directory is the user's, under a folder only it may enter.
            const fs::path private_dir = fs::path(dir).parent_path();
            for (const auto& entry : fs::recursive_directory_iterator(private_dir))
                if (chown(entry.path().c_str(), 54322, 54322) != 0) FAIL() << entry.path();
            ASSERT_EQ(chown(private_dir.c_str(), 54322, 54322), 0);
            ASSERT_EQ(chmod(private_dir.c_str(), 0700), 0);
            ASSERT_EQ(chmod(private_dir.parent_path().c_str(), 0755), 0);
        }
        for (int kill = 0; kill < c.kills; ++kill) {
            SCOPED_TRACE(c.what + ", kill " + std::to_string(kill));
            std::vector<std::string> argv = c.prefix;
            argv.push_back(fs::absolute(fs::path(dir) / "quarn_batch").string());
            argv.insert(argv.end(), {"--seeds", "1-2000", "--jobs", "2", "--quiet", "--pilots",
                                     c.block ? file + "," + blocker : file});
            argv.insert(argv.end(), c.options.begin(), c.options.end());
            Child_Process runner;
            ASSERT_TRUE(runner.Start(argv, dir, dir + "/stdout.txt", dir + "/stderr.txt"));
            // Killed once its hosts fly, a little later each time (the blocker once it has had
            // time to block).
            const double give_up = Now_Seconds() + 60.0;
            while (runner.Running() && Now_Seconds() < give_up && left() == 0) Sleep_Seconds(0.001);
            Sleep_Seconds(c.block ? 1.0 : 0.013 * kill);
            ASSERT_TRUE(runner.Running())
                << "it ended before it could be killed: " << runner.Describe() << "\n"
                << Read_File(dir + "/stderr.txt");
            runner.Kill();
            const double deadline = Now_Seconds() + 3.0;
            while (left() > 0 && Now_Seconds() < deadline) Sleep_Seconds(0.02);
            EXPECT_EQ(left(), 0);
        }
    }
}

// `check` tells a contestant what the contest will find: a good pilot ready and
// deterministic, one that flies by the clock not deterministic, one that forks named with the
// refused system call.
TEST(Batch_Referee, Check_Says_What_A_Contest_Will_Find) {
    const std::string dir = Make_Dir("referee_check", {"dropstone.so"});
    for (const char* mode : {"waverer", "forker"})
        Copy_In(fs::path(QUARN_FAULT_PILOT_DIR) / (std::string("hostile_") + mode + ".so"),
                fs::path(dir) / (std::string(mode) + ".so"));
    const Program_Output good = Run_Batch(dir, {"check", "--seeds", "3", "dropstone.so"});
    EXPECT_EQ(good.status, 0) << Describe(good);
    for (const char* line : {"exports: all five", "AI name: \"Dropstone\"",
                             "loading: ", "memory after Init: ", "flight 2 on seed 3: Landed",
                             "deterministic: the two flights gave the same flags",
                             "dropstone.so is ready for a contest."})
        EXPECT_NE(good.out.find(line), std::string::npos) << line << "\n" << good.out;

    const Program_Output waverer = Run_Batch(dir, {"check", "--seeds", "3", "waverer.so"});
    EXPECT_NE(waverer.out.find("NOT deterministic: the flags differ first at step "),
              std::string::npos)
        << Describe(waverer);

    const Program_Output forker = Run_Batch(dir, {"check", "--seeds", "3", "forker.so"});
    EXPECT_EQ(forker.status, 1) << Describe(forker);
    EXPECT_NE(forker.out.find("made the system call clone, which the sandbox refuses, during Tick"),
              std::string::npos)
        << forker.out;
    EXPECT_NE(forker.out.find("forker.so failed its check."), std::string::npos) << forker.out;

    const Program_Output missing = Run_Batch(dir, {"check", "nothing.so"});
    EXPECT_EQ(missing.status, 1) << Describe(missing);
}

}  // namespace
