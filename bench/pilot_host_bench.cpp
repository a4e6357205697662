// The pilot host (pilot_host/) from the referee's side: a Tick's round trip over the channel
// with a trivial pilot, both sides spinning or both sleeping on the futex, on two cores or
// pinned to one; and the host's start-up (exec until it says it is ready, and the CPU it and
// its launcher used), unsandboxed and under bwrap as the batch runner starts it.
//
//   build/bench/pilot_host_bench
//
// Counters: median_us and p99_us per round trip or start-up; cpu_ms the children's CPU time per
// start-up (user + system of the host, and of bwrap when it is used).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_referee.h"

namespace {

using Pilot_Host::Request;
using Pilot_Host_Test::Fake_Referee;
using Pilot_Host_Test::Host_Launch;
using Clock = std::chrono::steady_clock;

const std::string Host = QUARN_PILOT_HOST;

// A scratch run directory holding the trivial pilot, for the whole program.
const std::string& Run_Dir() {
    static const std::string dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quarn_host_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        chmod(pattern.c_str(), 0755);
        std::filesystem::copy_file(QUARN_TRIVIAL_PILOT, pattern + "/trivial.so");
        static char removed_at_exit[4096];
        std::snprintf(removed_at_exit, sizeof removed_at_exit, "%s", pattern.c_str());
        std::atexit([] { std::filesystem::remove_all(removed_at_exit); });
        return pattern;
    }();
    return dir;
}

Host_Launch Unsandboxed(std::vector<std::string> options) {
    Host_Launch launch;
    launch.argv = {Host};
    launch.argv.insert(launch.argv.end(), options.begin(), options.end());
    launch.argv.push_back("trivial.so");
    launch.run_dir = Run_Dir();
    launch.pilot = Run_Dir() + "/trivial.so";
    launch.log = Run_Dir() + "/host.log";
    return launch;
}

void Report(benchmark::State& state, std::vector<double> us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// Both pinned to CPU 0 (one core) or left to the scheduler (two cores when there are).
void Pin(bool one_core) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (one_core) {
        CPU_SET(0, &cpus);
    } else {
        for (int i = 0; i < CPU_SETSIZE; ++i) CPU_SET(i, &cpus);
    }
    sched_setaffinity(0, sizeof cpus, &cpus);
}

// Arguments: spin (1: both spin up to 10 ms, 0: both sleep at once), one core (1) or not.
void BM_Tick_Round_Trip(benchmark::State& state) {
    const bool spin = state.range(0) != 0;
    Pin(state.range(1) != 0);
    {
        Fake_Referee referee(Unsandboxed({"--spin-us", "0"}));
        if (!referee.Wait_Ready(20) || !referee.Call(Request::Load) ||
            referee.reply().status != 0 || !referee.Call(Request::Init)) {
            state.SkipWithError("the host did not start");
            Pin(false);
            return;
        }
        const std::uint64_t spin_ns = spin ? 10000000 : 0;
        referee.spin_ns = spin_ns;
        referee.request().spin_ns = spin_ns;
        std::vector<double> us;
        for (auto _ : state) {
            referee.request().tick.x += 1;
            const auto start = Clock::now();
            if (!referee.Call(Request::Tick)) {
                state.SkipWithError("the host ended");
                break;
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            us.push_back(seconds * 1e6);
        }
        Report(state, std::move(us));
        referee.Call(Request::Quit);
        referee.Wait_Exit();
    }
    Pin(false);
}
BENCHMARK(BM_Tick_Round_Trip)
    ->ArgNames({"spin", "one_core"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

double Children_Cpu_Ms() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

// Argument: 0 unsandboxed, 1 under bwrap as root, 2 under bwrap as uid 54321 (needs root), 3
// unsandboxed without the system-call filter (what the filter costs).
void BM_Host_Start_Up(benchmark::State& state) {
    const int how = static_cast<int>(state.range(0));
    if (how == 2 && geteuid() != 0) {
        state.SkipWithError("needs root to become uid 54321");
        return;
    }
    std::vector<double> us;
    const double cpu_before = Children_Cpu_Ms();
    for (auto _ : state) {
        const Host_Launch launch = how == 0   ? Unsandboxed({})
                                   : how == 3 ? Unsandboxed({"--no-seccomp"})
                                              : Pilot_Host_Test::Bwrap_Launch(
                                                    Host, Run_Dir(), "trivial.so", false, how == 2);
        const auto start = Clock::now();
        Fake_Referee referee(launch);
        if (!referee.Wait_Ready(20)) {
            state.SkipWithError(
                ("the host did not start: " + Pilot_Host_Test::Read_File(launch.log)).c_str());
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        us.push_back(seconds * 1e6);
        referee.Call(Request::Quit);
        referee.Wait_Exit();
    }
    state.counters["cpu_ms"] = (Children_Cpu_Ms() - cpu_before) / static_cast<double>(us.size());
    Report(state, std::move(us));
}
BENCHMARK(BM_Host_Start_Up)
    ->ArgName("bwrap")
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
