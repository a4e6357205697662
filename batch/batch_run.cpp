/*
 * Drives one batch contest from parsed options to an exit status. Run_Contest settles the
 * directory, shard, paths and map plan first, then starts the null devices, builds the pilot
 * table, opens the outputs and sets up the scene. Flights run in this process or in workers, and
 * both routes hand finished maps to the same deliver callback, which feeds the outputs, the
 * replays and the progress line. Failures of the flights and of the final writes are held back
 * until everything has been torn down, and only then become the exit status.
 */
#include "batch/batch_run.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "batch/child_process.h"
#include "batch/contest_page.h"
#include "batch/flight.h"
#include "batch/map_plan.h"
#include "batch/outputs.h"
#include "batch/pilot_table.h"
#include "batch/progress.h"
#include "batch/replays.h"
#include "batch/workers.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "contest/terrain.h"
#include "media/bitmap_font.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/backends.h"

namespace Batch {

namespace {

int Usage_Error(const std::string& message) {
    std::fprintf(stderr, "quarn_batch: %s\n", message.c_str());
    return Status_Bad_Usage;
}

// Falls back to "." when getcwd fails, for instance because the path does not fit the buffer;
// paths joined to it then stay relative.
std::string Working_Directory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

const char* Environment(const char* name) { return std::getenv(name); }

}  // namespace

// An empty path stays empty because Run_Contest reads that as an output nobody asked for. The join
// is purely textual: "../a" against "/run" gives "/run/../a".
std::string Absolute_Path(const std::string& base, const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return base + "/" + path;
}

// Sixteen hex digits and the closing zero fill the buffer exactly, and the padding keeps the width
// fixed: a hash of 0xab reads 00000000000000ab. The /proc path names the running executable
// whatever the current directory is, so this works after the chdir.
std::string Build_Id() {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, Hash_File("/proc/self/exe"));
    return text;
}

// The renderer is given a raw pointer to the window, so the back ends must outlive it; the struct
// declares them first and therefore destroys them last. The font path is relative, which is why
// Run_Contest changes directory before calling this.
void Start_Headless_Devices(Headless_Devices* devices) {
    devices->backends = Orvane::Platform::Create_Backends();
    Orvane::Platform::Install_Services(devices->backends.As_Services());
    devices->backends.window->Create("Quarn Lander", 100, 100, 1280, 800);
    devices->renderer.Start_Up(devices->backends.window.get(), 1280, 800, false);
    Orvane::Load_Font("fonts/candara");
}

int Run_Contest(const Options& options) {
    // Taken before the chdir, because paths on the command line are relative to where the user
    // stood. Started in /a with --dir /b, a report named out.txt goes to /a/out.txt, while
    // map_list.txt is looked up from /b.
    const std::string start = Working_Directory();
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0)
        return Usage_Error("--dir " + options.dir + ": " + std::strerror(errno));
    const std::string run_directory = Working_Directory();

    Shard shard = options.shard;
    std::string error;
    if (!Resolve_Shard(&shard, &Environment, &error)) return Usage_Error(error);

    Options paths = options;
    if (paths.map_source == Map_Source::List_File)
        paths.maps_file = Absolute_Path(start, paths.maps_file);
    std::string report = Absolute_Path(start, options.report);
    // A shard sees only part of the contest, so it writes a report only when one was asked for by
    // name.
    if (shard.enabled && !options.report_given) report.clear();
    std::string jsonl = options.jsonl;
    // The default name carries the shard's place, so shards started in one directory do not
    // overwrite each other: index 2 of 8 writes part-2-of-8.jsonl.
    if (shard.enabled && jsonl.empty())
        jsonl =
            "part-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count) + ".jsonl";
    jsonl = Absolute_Path(start, jsonl);
    const std::string csv = Absolute_Path(start, options.csv);
    const std::string replays = Absolute_Path(start, options.replays);
    const std::string html = Absolute_Path(start, options.html);
    if (!replays.empty() && !Prepare_Replay_Directory(replays, &error)) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Status_Failed;
    }

    Map_Plan plan;
    if (!Plan_Maps(paths, "map_list.txt", static_cast<std::uint32_t>(std::time(nullptr)), &plan,
                   &error))
        return Usage_Error(error);
    for (const std::string& note : plan.notes)
        std::fprintf(stderr, "quarn_batch: %s\n", note.c_str());
    if (plan.has_random) {
        // Each shard makes the whole plan for itself and then takes its share by position, so the
        // plans must agree; seeds drawn from each process's own clock could differ.
        if (shard.enabled && !options.random_seed_given)
            return Usage_Error(plan.source +
                               " asks for random maps: the shards must draw the same ones; give "
                               "--random-seed N (for example the array job's id)");
        if (!options.quiet)
            std::fprintf(stderr,
                         "quarn_batch: random maps drawn from seed %" PRIu32
                         " (--random-seed %" PRIu32 " draws them again)\n",
                         plan.random_seed, plan.random_seed);
    }

    // The contest runs on the null back ends: no window, no picture, the same flights.
    Headless_Devices devices;
    Start_Headless_Devices(&devices);
    Orvane::Renderer& renderer = devices.renderer;

    Pilot_Table table;
    if (!Build_Pilot_Table(options.pilots, options.in_process, options.tick_timeout, &table,
                           &error))
        return Usage_Error(error);
    if (!options.quiet) Print_Pilot_Table(stderr, table, run_directory);

    Contest_Header header;
    header.build = Build_Id();
    header.shard = shard.index;
    header.shards = shard.count;
    header.max_steps = Steps_For(options.max_flight);
    // The header gets the full schedule, not this shard's share, which is picked out below.
    header.seeds = plan.seeds;
    header.pilot_files = table.Files();
    header.pilot_names = table.Names();
    header.pilot_hashes = table.Hashes();

    std::vector<Planned_Map> maps;
    // Maps are dealt out in turn and keep their index in the whole schedule: of 10 maps, shard 1
    // of 4 flies 1, 5 and 9. The count must be at least 1; count 1 with index 0 takes the full
    // list.
    for (std::size_t i = 0; i < plan.seeds.size(); ++i) {
        if (static_cast<int>(i % static_cast<std::size_t>(shard.count)) == shard.index)
            maps.push_back(Planned_Map{static_cast<int>(i), plan.seeds[i]});
    }

    Outputs outputs;
    // Opened before the first flight, so that an output that cannot be opened costs no flying
    // time.
    if (!outputs.Open(report, csv, jsonl, header, &error)) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Status_Failed;
    }

    Game_State::Test_Brain_State state;
    Game_State::Set_Up_Contest_Scene(&renderer);
    Game_State::Contest& contest = Game_State::Contest_Data();
    contest.lineup.files = header.pilot_files;
    // A shard can be left without maps when there are more shards than maps, and front() needs an
    // element. Loading comes before the workers are forked so that they inherit the media.
    if (!maps.empty()) Keep_Media_Loaded(maps.front().seed);

    Progress progress(stderr, isatty(STDERR_FILENO) == 1, options.quiet,
                      static_cast<int>(maps.size()));
    // Raised by failed and reset by deliver, so a map's failures have to be reported before the
    // map itself is delivered.
    int failures_in_map = 0;
    bool replays_written = true;
    // With no pilot files the maps are flown here even if --in-process was not given.
    const bool in_process = options.in_process || header.pilot_files.empty();
    std::vector<Map_Outcome> flown_maps;  // for the page
    auto deliver = [&](const Map_Outcome& map) {
        outputs.Write_Map(map);
        if (!replays.empty()) {
            std::string why;
            if (!Write_Map_Replay(replays, map, in_process, &why)) {
                progress.Clear_Line();
                std::fprintf(stderr, "quarn_batch: %s\n", why.c_str());
                replays_written = false;
            }
        }
        if (!html.empty()) flown_maps.push_back(map);
        progress.Map_Done(map.index, map.seed, map.skipped, failures_in_map);
        failures_in_map = 0;
    };
    auto failed = [&](const Map_Outcome& map, const Flight_Outcome& flight) {
        progress.Clear_Line();
        std::fprintf(stderr,
                     "quarn_batch: map %d (seed %d): %s (%s) %s; reported as Crashed where it "
                     "last was, after %" PRId64 " steps\n",
                     map.index, map.seed, flight.block.file_name, flight.block.ai_name,
                     flight.failure.c_str(), flight.steps);
        ++failures_in_map;
    };

    bool flown = true;
    if (in_process) {
        for (const Planned_Map& map : maps) {
            Replay_Observer recording(nullptr, map);
            const Map_Outcome outcome = Fly_Map(state, map, header.max_steps, Map_Ending::Countdown,
                                                replays.empty() ? nullptr : &recording);
            // One process flies all the pilots, so part 0 is the map's only part. It has to be on
            // disk before deliver calls Write_Map_Replay.
            if (!replays.empty() &&
                !Write_Replay_Part(replays, map.index, 0, recording.Finish(outcome), &error)) {
                std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
                replays_written = false;
            }
            deliver(outcome);
        }
    } else {
        Worker_Settings settings;
        settings.jobs = options.jobs;
        // Zero jobs means one per processor this process may run on: a job confined to 4
        // processors of 64 gets 4 workers. If the mask cannot be read, one worker is used.
        if (settings.jobs == 0) {
            cpu_set_t cpus;
            settings.jobs = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
        }
        settings.tick_timeout = options.tick_timeout;
        settings.max_steps = header.max_steps;
        settings.pilot_files = header.pilot_files;
        settings.pilot_names = header.pilot_names;
        settings.replay_dir = replays;
        flown = Fly_In_Workers(state, maps, settings, deliver, failed, &error);
    }
    progress.Finish();

    if (!replays.empty()) Remove_Part_Directory(replays);
    std::string write_error;
    bool written = outputs.Finish(&write_error);
    if (written && !html.empty()) {
        // Pointers are taken only now that flown_maps has stopped growing, since a push_back could
        // move its elements. The page is also made before the tear-down, so its pictures can use
        // the scene that is still up.
        std::vector<const Map_Outcome*> page_maps;
        page_maps.reserve(flown_maps.size());
        for (const Map_Outcome& map : flown_maps) page_maps.push_back(&map);
        written = Write_Contest_Page(html, outputs.Summary(), page_maps, replays, &write_error);
    }
    // Unloading runs the pilots' Cleanup, so it comes while the terrain and the scene still exist.
    // The media cache is released before the renderer shuts down.
    Game_State::Unload_All_Plugins(Game_State::Contest_Data());
    Game_State::Remove_Terrain();
    Game_State::Tear_Down_Contest_Scene();
    Release_Media_Cache();
    Game_State::Reset_Running_Total();
    renderer.Shut_Down();
    Orvane::Textures().Release_All();

    if (!flown) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Status_Failed;
    }
    if (!written) {
        std::fprintf(stderr, "quarn_batch: %s\n", write_error.c_str());
        return Status_Failed;
    }
    Print_Summary(stdout, outputs.Summary());
    // A lost replay does not stop the run or hide the summary, but the exit status still tells of
    // it.
    if (!replays_written) return Status_Failed;
    return Status_Done;
}

}  // namespace Batch
