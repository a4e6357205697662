// Replays of the shipped pilots: maps 1 to 200 flown with Autopilot, Dropstone and Hoverfly
// (each map until every lander stopped, at most 60 s), recorded, encoded and flown again.
// Reports the size per lander and flown second (the target is 100 bytes at most) and the time
// verify takes per map. Run from anywhere; the pilots come from the run directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "contest/contest_state.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "replay/replay_flight.h"
#include "replay/replay_format.h"
#include "replay/replay_recorder.h"

namespace {

namespace fs = std::filesystem;
namespace GS = Game_State;

// Used both as the last seed flown and as the divisor of the per-map averages, so the two stay in
// step.
constexpr int Map_Count = 200;
constexpr std::uint32_t Map_Step_Limit = 6000;  // 60 s

// A working directory holding the three shipped pilots, and the contest's scene.
struct Pilots_Here {
    // The process id in the directory name keeps simultaneous runs apart. The pilots must be
    // copied and the directory made current before a map starts, because the default lineup loads
    // every usable pilot of the current directory.
    Pilots_Here() {
        dir = fs::temp_directory_path() / ("quarn_replay_bench_" + std::to_string(getpid()));
        fs::create_directories(dir);
        for (const char* pilot : {"autopilot.so", "dropstone.so", "hoverfly.so"})
            fs::copy_file(fs::path(QUARN_ARENA_DIR) / pilot, dir / pilot,
                          fs::copy_options::overwrite_existing);
        previous = fs::current_path();
        fs::current_path(dir);
        GS::Set_Up_Contest_Scene(nullptr);
    }
    // Undoes the setup in an order that matters: pilots are unloaded before their files are
    // deleted, and the terrain leaves the arena set before the scene is torn down, since
    // destroying a set deletes the objects still in it. The old directory is current again before
    // the temporary one is removed.
    ~Pilots_Here() {
        GS::Unload_All_Plugins(GS::Contest_Data());
        GS::Remove_Terrain();
        GS::Tear_Down_Contest_Scene();
        fs::current_path(previous);
        // With an error code, remove_all reports a file system failure there instead of throwing
        // out of the destructor.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    fs::path previous;
};

// An empty lander list gives false, so Fly_Map then records no steps.
bool Any_Flying() {
    for (const GS::Lander_Entry& lander : GS::Contest_Data().landers)
        if (lander.state == GS::Flying) return true;
    return false;
}

// Flies one map from start to finish and returns its recording. The schedule is cut down to this
// single seed before Start_Map, and recording begins after the map has started but before its
// first step.
Replay::Replay_File Fly_Map(int seed) {
    GS::Contest& contest = GS::Contest_Data();
    contest.schedule.seeds[0] = seed;
    contest.schedule.count = 1;
    contest.schedule.current = 0;
    GS::Test_Brain_State state;
    state.Start_Map();
    Replay::Replay_Recorder recorder;
    // The last argument counts from zero: seed 7 is passed as 6.
    recorder.Begin_Map(contest, seed, static_cast<std::uint32_t>(seed - 1));
    while (recorder.Steps() < Map_Step_Limit && Any_Flying()) {
        GS::Run_Step(contest);
        // Called once after every Run_Step, so no step goes unrecorded; the recorder's count also
        // enforces the step limit.
        recorder.After_Step(contest);
    }
    // True only if the limit ended the loop with a lander still in the air; a map whose last
    // lander stops exactly on step 6000 is not skipped.
    const bool skipped = Any_Flying();
    GS::Write_Map_Report(nullptr, seed, contest.goal_position, GS::Terrain().lander_start,
                         contest.landers, !skipped);
    return recorder.Finish_Map(contest, skipped);
}

void BM_Replay_Size_Of_200_Maps(benchmark::State& state) {
    Pilots_Here here;
    double bytes = 0;
    double lander_seconds = 0;
    double largest = 0;
    for (auto _ : state) {
        // The totals start afresh in each iteration, so the counters describe one pass over the
        // maps.
        bytes = lander_seconds = largest = 0;
        for (int seed = 1; seed <= Map_Count; ++seed) {
            const Replay::Replay_File replay = Fly_Map(seed);
            const double size = static_cast<double>(Replay::Encode_Replay(replay).size());
            double seconds = 0;
            // Time is summed over landers, not taken from the map: at 0.01 s a step, landers with
            // 1500 and 2500 steps give 40 lander seconds, and a 2000 byte replay then costs 50
            // bytes per lander second.
            for (const Replay::Lander_Record& lander : replay.landers)
                seconds += lander.steps * GS::SIM_STEP;
            bytes += size;
            lander_seconds += seconds;
            // A map without flown time has no ratio and is left out of the maximum, though its
            // bytes still count in the total.
            if (seconds > 0 && size / seconds > largest) largest = size / seconds;
        }
    }
    state.counters["bytes_per_map"] = bytes / Map_Count;
    // Total bytes over total time, so long flights weigh more than short ones; this is not the
    // mean of the maps' own ratios.
    state.counters["bytes_per_lander_second"] = bytes / lander_seconds;
    state.counters["largest_map_bytes_per_lander_second"] = largest;
    state.counters["lander_seconds_per_map"] = lander_seconds / Map_Count;
}
// One iteration already flies all 200 maps and the sizes are the result, so the library is not
// left to choose a repeat count.
BENCHMARK(BM_Replay_Size_Of_200_Maps)->Iterations(1)->Unit(benchmark::kSecond);

// The flight is made once, outside the timed loop, and the pilots are unloaded before timing
// starts; the loop measures Verify_Replay alone.
void BM_Verify_One_Map(benchmark::State& state) {
    Pilots_Here here;
    const Replay::Replay_File replay = Fly_Map(static_cast<int>(state.range(0)));
    GS::Unload_All_Plugins(GS::Contest_Data());
    for (auto _ : state) {
        const Replay::Verify_Result result = Replay::Verify_Replay(GS::Contest_Data(), replay);
        // A failed verification marks the benchmark as an error with the first problem as its
        // message, so its time is not reported as a valid result.
        if (!result.ok) state.SkipWithError(result.problems.front().c_str());
    }
    state.counters["map_steps"] = replay.map_steps;
}
BENCHMARK(BM_Verify_One_Map)->Arg(7)->Arg(42)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
