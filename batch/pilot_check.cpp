/*
 * Tries one pilot and prints its findings to stdout, with bad arguments and set-up errors on
 * stderr. Run_Check enters the run directory, settles the way of flying, then needs two stages to
 * pass: a start-up in a host of its own, where loading and Init are measured, and two refereed
 * flights of one seed. The flights are compared only through their replays, written to a scratch
 * folder and read back. A difference between them is reported but leaves the exit status alone.
 * The contest scene is built once the first stage has passed and taken down after the second,
 * whatever its result.
 */
#include "batch/pilot_check.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "batch/batch_run.h"
#include "batch/flight.h"
#include "batch/outputs.h"
#include "batch/referee.h"
#include "batch/replays.h"
#include "contest/contest_state.h"
#include "contest/flight_media.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "contest/terrain.h"
#include "media/texture_manager.h"
#include "platform/counter.h"

namespace Batch {

namespace {

double Milliseconds(std::uint64_t ns) { return static_cast<double>(ns) * 1e-6; }

// Loading, the name and Init in a host of their own: what they cost. False when the pilot is
// no usable pilot or failed; the reason is printed.
bool Check_Start_Up(const Way_Of_Flying& way, const std::string& file) {
    auto host = std::make_unique<Host_Process>();
    std::string error;
    if (!host->Start(way.sandbox, file, 0, &error)) {
        std::printf("  cannot start a pilot host: %s\n", error.c_str());
        return false;
    }
    // The pilot takes the host over here: `host` is null from now on, and everything further goes
    // through `pilot`.
    Hosted_Pilot pilot(std::move(host), way.limits);
    if (!pilot.Load()) {
        std::printf("  not a usable pilot: %s\n", pilot.Failure().c_str());
        return false;
    }
    // Read before the next call, because the same accessor is read again after Init for Init's own
    // cost.
    const std::uint64_t load_ns = pilot.Last_Charged_Ns();
    std::printf("  exports: all five (Get_AI_Name, Tick, Set_Callback_Functions, Init, Cleanup)\n");
    // A failure while asking for the name only leaves out the name line; the return waits for the
    // test after Init.
    const std::string name = Clean_Text(pilot.Get_AI_Name(), Game_State::Name_Capacity, 255);
    if (!pilot.Failed()) std::printf("  AI name: \"%s\"\n", name.c_str());
    pilot.Init();
    const std::uint64_t init_ns = pilot.Last_Charged_Ns();
    pilot.Sample_Memory();
    if (pilot.Failed()) {
        std::printf("  failed at start-up: %s\n", pilot.Failure().c_str());
        return false;
    }
    std::printf("  loading: %.3f ms of CPU time, Init: %.3f ms (limit %g s each)\n",
                Milliseconds(load_ns), Milliseconds(init_ns), way.limits.call_cpu_seconds);
    // The peaks are in KB, so 51200 prints as 50.0 MB.
    std::printf("  memory after Init: %.1f MB resident, %.1f MB of address space (limit %d MB)\n",
                static_cast<double>(pilot.Peak_Resident_Kb()) / 1024.0,
                static_cast<double>(pilot.Peak_Virtual_Kb()) / 1024.0, way.limits.memory_mb);
    pilot.Quit();
    return true;
}

// The two replays' records of the pilot: the same flags at every step, the same states.
bool Same_Flight(const Replay::Replay_File& a, const Replay::Replay_File& b, std::string* how) {
    // Each flight has a single pilot, so exactly one record is expected; the indexing below relies
    // on it.
    if (a.landers.size() != 1 || b.landers.size() != 1) {
        *how = "a flight has no record";
        return false;
    }
    const Replay::Lander_Record& x = a.landers[0];
    const Replay::Lander_Record& y = b.landers[0];
    std::uint32_t step = 0;
    std::size_t i = 0, j = 0;
    std::uint32_t left_x = 0, left_y = 0;
    // Walks two run-length lists whose runs may be cut differently. With equal flags, runs of 5
    // and 3 steps against one of 8 match: the first round takes 5 and leaves 3 of the 8, the
    // second takes those 3.
    while (i < x.runs.size() && j < y.runs.size()) {
        if (left_x == 0) left_x = x.runs[i].length;
        if (left_y == 0) left_y = y.runs[j].length;
        // `step` counts the steps already matched, so the first differing one is step + 1: after 8
        // equal steps the message names step 9.
        if (x.runs[i].flags != y.runs[j].flags) {
            *how = "the flags differ first at step " + std::to_string(step + 1);
            return false;
        }
        const std::uint32_t n = left_x < left_y ? left_x : left_y;
        step += n;
        left_x -= n;
        left_y -= n;
        // An index moves on only when its run is used up; a count of 0 makes the next round load
        // the new run's length.
        if (left_x == 0) ++i;
        if (left_y == 0) ++j;
    }
    // The loop stops when either list runs out, so a flight that merely goes on longer, say 640
    // steps against 600, is caught here.
    if (x.steps != y.steps) {
        *how = "one flight lasted " + std::to_string(x.steps) + " steps, the other " +
               std::to_string(y.steps);
        return false;
    }
    return true;
}

// Two flights of the map in the referee, as a contest flies them.
bool Check_Flights(Game_State::Test_Brain_State& state, const Way_Of_Flying& way,
                   const std::string& file, const std::string& ai_name, std::int32_t seed,
                   const Options& options) {
    // A writable array, since mkdtemp replaces the X's in place; the string below is made after
    // that and so holds the real name.
    char folder[] = "/tmp/quarn-check-XXXXXX";
    if (!mkdtemp(folder)) {
        std::printf("  cannot make a scratch folder: %s\n", std::strerror(errno));
        return false;
    }
    const std::string replays = folder;
    std::string error;
    if (!Prepare_Replay_Directory(replays, &error)) {
        std::printf("  %s\n", error.c_str());
        return false;
    }
    Referee_Settings settings;
    settings.jobs = 1;
    settings.max_steps = Steps_For(options.max_flight);
    settings.limits = way.limits;
    settings.sandbox = way.sandbox;
    settings.pilot_files = {file};
    settings.pilot_names = {ai_name};
    // Replays and logs share the scratch folder and go with it when it is removed at the end.
    settings.replay_dir = replays;
    settings.log_dir = replays;
    std::vector<Map_Outcome> flown;
    bool ok = true;
    // The same seed is planned twice under indexes 0 and 1; the index tells the two replays apart
    // when their paths are built below.
    const bool refereed = Fly_Refereed(
        state, {Planned_Map{0, seed}, Planned_Map{1, seed}}, settings,
        [&](const Map_Outcome& map) {
            // A replay that can't be written fails the check, but the map is still kept so that
            // its result line is printed.
            if (!Write_Map_Replay(replays, map, false, &error)) ok = false;
            flown.push_back(map);
        },
        [&](const Map_Outcome& map, const Flight_Outcome& f) {
            std::printf("  flight %d FAILED: %s\n", map.index + 1, f.failure.c_str());
            // A failure marked after_report is printed like the others but does not fail the
            // check.
            if (!f.after_report) ok = false;
        },
        &error);
    if (!refereed) {
        std::printf("  %s\n", error.c_str());
        ok = false;
    }
    for (const Map_Outcome& map : flown) {
        const Flight_Outcome& f = map.landers.at(0);
        std::printf("  flight %d on seed %d: %s after %" PRId64
                    " steps, score %.2f, longest Tick %.3f ms of CPU time\n",
                    map.index + 1, map.seed, State_Name(f.block.flight.state), f.steps,
                    static_cast<double>(f.block.terms.score), f.block.terms.longest_update);
    }
    Replay::Replay_File first, second;
    std::string how;
    // The size is tested first: with a flight missing, or a replay that can't be read, neither
    // verdict is printed.
    if (flown.size() == 2 &&
        Replay::Read_Replay_File(Replay_Path(replays, 0, seed), &first, &error) &&
        Replay::Read_Replay_File(Replay_Path(replays, 1, seed), &second, &error)) {
        if (Same_Flight(first, second, &how)) {
            std::printf("  deterministic: the two flights gave the same flags at every step\n");
        } else {
            // `ok` stays as it is: a pilot that flies one map two ways can still pass.
            std::printf("  NOT deterministic: %s\n", how.c_str());
        }
    }
    std::filesystem::remove_all(replays);
    return ok;
}

}  // namespace

int Run_Check(const Options& options) {
    // Comes before anything that uses the file name, because the run directory is taken from
    // getcwd afterwards and the pilot is looked for there.
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) {
        std::fprintf(stderr, "quarn_batch: --dir %s: %s\n", options.dir.c_str(),
                     std::strerror(errno));
        return Status_Bad_Usage;
    }
    char cwd[4096];
    const std::string run_directory = getcwd(cwd, sizeof cwd) ? cwd : ".";
    // The options must already hold at least one file; further ones are not looked at.
    const std::string& file = options.files[0];
    if (Game_State::Check_Plugin_Name(file) != Game_State::Plugin_Verdict::Usable) {
        std::fprintf(stderr,
                     "quarn_batch: check: %s: a pilot's file name ends in \".so\" and has "
                     "fewer than 256 characters\n",
                     Game_State::Shown_Name(file).c_str());
        return Status_Bad_Usage;
    }
    Way_Of_Flying way;
    std::string error;
    if (!Choose_Way(options, run_directory, &way, &error)) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Status_Failed;
    }
    std::printf("Checking %s in %s, %s:\n", Game_State::Shown_Name(file).c_str(),
                run_directory.c_str(),
                way.in_process                                  ? "in this process"
                : way.sandbox.isolation == Isolation::Sandboxed ? "in the contest's sandbox"
                                                                : "unsandboxed");
    // Only known once Choose_Way has filled in `way`; in-process flying is turned down before any
    // pilot code is started here.
    if (way.in_process) {
        std::fprintf(stderr,
                     "quarn_batch: check flies the pilot as a contest does: leave out "
                     "--in-process\n");
        return Status_Bad_Usage;
    }
    // Runs before the scene exists, so a pilot that fails here returns with nothing to take down.
    if (!Check_Start_Up(way, file)) return Status_Failed;

    Probe_Result probe;
    std::string failure;
    // Check_Start_Up hands back only its verdict, so the AI name the flights need is fetched again
    // through a probe.
    Probe_In_Host(way.sandbox, way.limits, file, &probe, &failure);
    // Only the first seed counts: with seeds 7 and 9, both flights are on 7.
    const std::int32_t seed = options.seeds.empty() ? 1 : options.seeds[0];
    Headless_Devices devices;
    Start_Headless_Devices(&devices);
    Game_State::Test_Brain_State state;
    Game_State::Set_Up_Contest_Scene(&devices.renderer);
    Game_State::Hold_Flight_Media();
    const bool flew = Check_Flights(state, way, file, probe.ai_name, seed, options);
    // Nothing returns between the set-up and this point, so failed flights are cleaned up after
    // too; `flew` carries their result past it.
    Game_State::Remove_Terrain();
    Game_State::Tear_Down_Contest_Scene();
    Game_State::Release_Flight_Media();
    Game_State::Reset_Running_Total();
    devices.renderer.Shut_Down();
    Orvane::Textures().Release_All();
    std::printf(flew ? "%s is ready for a contest.\n" : "%s failed its check.\n",
                Game_State::Shown_Name(file).c_str());
    return flew ? Status_Done : Status_Failed;
}

}  // namespace Batch
