/*
 * Flies one contest, or one shard of it, from parsed options to exit status. Run_Contest first
 * settles paths, shard, map plan, way of flying and pilot table, so that a refusal comes before a
 * flight starts. It then flies the maps in this process or through the referee, and both routes
 * hand a finished map to Deliver_Map. Run_State carries outputs, progress and kept maps from there
 * to Finish_Run, which closes the files, writes page and database, tears down the process-wide
 * services and picks the status. The working directory changes early on, so user paths are made
 * absolute against the starting directory.
 */
#include "batch/batch_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "batch/child_process.h"
#include "batch/contest_page.h"
#include "batch/digest.h"
#include "batch/flight.h"
#include "batch/map_plan.h"
#include "batch/outputs.h"
#include "batch/pilot_sandbox.h"
#include "batch/pilot_table.h"
#include "batch/progress.h"
#include "batch/provenance.h"
#include "batch/referee.h"
#include "batch/replays.h"
#include "batch/results_db.h"
#include "batch/resume.h"
#include "contest/flight_media.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "contest/terrain.h"
#include "media/bitmap_font.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/backends.h"

namespace Batch {

namespace {

// Returns the status as well as printing, so a caller can refuse in one statement. Run_Contest
// uses it for faults in what the user asked for, and Status_Failed for trouble met while carrying
// it out.
int Usage_Error(const std::string& message) {
    std::fprintf(stderr, "quarn_batch: %s\n", message.c_str());
    return Status_Bad_Usage;
}

// Gives "." when getcwd fails, which includes a path that does not fit the 4096 bytes. Run_Contest
// calls it on both sides of its chdir, so the result depends on when it is called.
std::string Working_Directory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// Gives getenv the exact signature that Resolve_Shard's lookup pointer asks for, since getenv
// itself returns a non-const char*.
const char* Environment(const char* name) { return std::getenv(name); }

}  // namespace

// An empty path stays empty because empty means "this output is off"; joining it to the base would
// switch the output on. The join is plain text: "/home/a" and "../out.csv" give
// "/home/a/../out.csv", with nothing resolved or checked.
std::string Absolute_Path(const std::string& base, const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return base + "/" + path;
}

// The services are installed before the renderer starts and the font loads. The renderer receives
// a bare pointer to a window that devices->backends still owns, so *devices must outlive all use
// of the renderer; Run_Contest keeps it on its stack until Finish_Run has returned.
void Start_Headless_Devices(Headless_Devices* devices) {
    devices->backends = Orvane::Platform::Create_Backends();
    // Nothing is drawn: textures need their sides only, so no image is decoded.
    devices->backends.graphics->Keep_No_Pixels();
    Orvane::Platform::Install_Services(devices->backends.As_Services());
    devices->backends.window->Create("Quarn Lander", 100, 100, 1280, 800);
    devices->renderer.Start_Up(devices->backends.window.get(), 1280, 800, false);
    Orvane::Load_Font("fonts/candara");
}

namespace {

// Where a run's files go, made absolute against the working directory it started in.
struct Run_Paths {
    std::string report, csv, jsonl, replays, html, logs, sqlite;
    std::string record;  // contest.json beside the report (whole runs only)
};

// Run_Contest calls this after Resolve_Shard, because the default part name and the choice of
// record need the final index and count. An empty member in the result means that output is not
// written.
Run_Paths Resolve_Paths(const Options& options, const std::string& start, const Shard& shard) {
    Run_Paths paths;
    paths.report = Absolute_Path(start, options.report);
    // A shard holds just a part of the results, so the default results.txt is dropped and a report
    // is written only when --report was given.
    if (shard.enabled && !options.report_given) paths.report.clear();
    paths.jsonl = options.jsonl;
    // Shard 2 of 8 without --jsonl writes "part-2-of-8.jsonl" in the starting directory. The index
    // in the name keeps shards that share a folder from writing over one another.
    if (shard.enabled && paths.jsonl.empty())
        paths.jsonl =
            "part-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count) + ".jsonl";
    paths.jsonl = Absolute_Path(start, paths.jsonl);
    paths.csv = Absolute_Path(start, options.csv);
    paths.replays = Absolute_Path(start, options.replays);
    paths.html = Absolute_Path(start, options.html);
    // A shard's provenance travels in its part's "contest" line; merge writes the record.
    if (!shard.enabled) paths.record = Contest_Json_Beside(paths.report);
    paths.sqlite = Absolute_Path(start, options.sqlite);
    if (!options.pilot_logs.empty()) {
        paths.logs = Absolute_Path(start, options.pilot_logs);
    } else {
        // The logs go beside the report, or beside the part file when a shard has no report:
        // "/out/results.txt" gives "/out/pilot-logs". With neither path set there is no slash to
        // find, and the starting directory is used.
        const std::string beside = !paths.report.empty() ? paths.report : paths.jsonl;
        const std::size_t slash = beside.rfind('/');
        paths.logs = (slash == std::string::npos ? start : beside.substr(0, slash)) + "/pilot-logs";
    }
    return paths;
}

// Creates one level, so the parent has to exist already. EEXIST counts as success, which lets
// later runs and other shards share the directory.
bool Make_Directory(const std::string& path, std::string* error) {
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
    *error = path + ": cannot create: " + std::strerror(errno);
    return false;
}

// The in-process test comes first because Choose_Way fills in the isolation even when no host will
// be started. Deliver_Map compares the run's way with the literal "in-process", so that spelling
// must change in both places or in neither.
const char* Way_Name(const Way_Of_Flying& way) {
    return way.in_process                                    ? "in-process"
           : way.sandbox.isolation == Isolation::Unsandboxed ? "unsandboxed"
                                                             : "refereed";
}

// What a run hands from map to map: the outputs, the replays, the page's maps, the progress.
struct Run_State {
    // Opened by Run_Contest before the first map is delivered and closed by Finish_Run.
    Outputs outputs;
    Progress progress;
    std::vector<Map_Outcome> flown_maps;  // for the page
    // Failures since the last delivered map: Report_Failure adds one, and Deliver_Map passes the
    // count to the progress display and sets it back to zero.
    int failures_in_map = 0;
    // Once false it stays false. The run still goes on to its end, but Finish_Run then returns
    // Status_Failed.
    bool replays_written = true;

    // `maps` is the number still to fly, after resumed maps are taken off. The terminal test tells
    // the progress display whether stderr is a terminal or, say, a file.
    Run_State(bool quiet, int maps) : progress(stderr, isatty(STDERR_FILENO) == 1, quiet, maps) {}
};

// Both ways of flying end here for a finished map. countdown_flown is true from Fly_Here, which
// flies with Map_Ending::Countdown, and false from the refereed route; it is passed on to the
// replay writer.
void Deliver_Map(Run_State& run, const Run_Paths& paths, bool countdown_flown,
                 const Map_Outcome& map) {
    for (const Flight_Outcome& f : map.landers) {
        if (f.exceptions == 0) continue;
        run.progress.Clear_Line();
        std::fprintf(stderr,
                     "quarn_batch: map %d (seed %d): %s (%s) raised %" PRIu32
                     " Python exception%s (the first one's traceback: %s)\n",
                     map.index, map.seed, Game_State::Shown_Name(f.block.file_name).c_str(),
                     f.block.ai_name, f.exceptions, f.exceptions == 1 ? "" : "s",
                     run.outputs.Way() == "in-process" ? "above, on stderr" : "in its pilot log");
    }
    // The result is written before the replay is tried, so a replay that fails costs the run its
    // exit status but not the map's line in the outputs.
    run.outputs.Write_Map(map);
    if (!paths.replays.empty()) {
        std::string why;
        if (!Write_Map_Replay(paths.replays, map, countdown_flown, &why)) {
            run.progress.Clear_Line();
            std::fprintf(stderr, "quarn_batch: %s\n", why.c_str());
            run.replays_written = false;
        }
    }
    // Page and database are written at the end from whole outcomes, so maps are copied and kept
    // for them. Without either output nothing is kept, and memory does not grow with the number of
    // maps.
    if (!paths.html.empty() || !paths.sqlite.empty()) run.flown_maps.push_back(map);
    run.progress.Map_Done(map.index, map.seed, map.skipped, run.failures_in_map);
    run.failures_in_map = 0;
}

// Called by the referee route for a failed flight; it prints and counts but writes no result,
// which is left to Deliver_Map. With after_report set, the message leaves out the "reported as
// Crashed" clause and the step count.
void Report_Failure(Run_State& run, const Map_Outcome& map, const Flight_Outcome& flight) {
    run.progress.Clear_Line();
    if (flight.after_report) {
        std::fprintf(stderr, "quarn_batch: map %d (seed %d): %s (%s) %s\n", map.index, map.seed,
                     Game_State::Shown_Name(flight.block.file_name).c_str(), flight.block.ai_name,
                     flight.failure.c_str());
    } else {
        std::fprintf(stderr,
                     "quarn_batch: map %d (seed %d): %s (%s) %s; reported as Crashed where it "
                     "last was, after %" PRId64 " steps\n",
                     map.index, map.seed, Game_State::Shown_Name(flight.block.file_name).c_str(),
                     flight.block.ai_name, flight.failure.c_str(), flight.steps);
    }
    ++run.failures_in_map;
}

// Flies the maps one after another in this process. Replay trouble is printed and noted in `run`
// instead of stopping the loop, so the result is true in all cases, also for an empty list, as
// when a resumed contest has nothing left to fly.
bool Fly_Here(Game_State::Test_Brain_State& state, const std::vector<Planned_Map>& maps,
              std::int64_t max_steps, const Run_Paths& paths, Run_State& run) {
    for (const Planned_Map& map : maps) {
        Replay_Observer recording(nullptr, map);
        // The observer is built for each map but handed over only when replays are wanted; a null
        // pointer means the flight is not recorded.
        const Map_Outcome outcome = Fly_Map(state, map, max_steps, Map_Ending::Countdown,
                                            paths.replays.empty() ? nullptr : &recording);
        std::string error;
        // The recording is stored as part 0 of the map before Deliver_Map runs, because
        // Write_Map_Replay is called from there on the same directory. Finish_Run removes the part
        // directory at the end.
        if (!paths.replays.empty() &&
            !Write_Replay_Part(paths.replays, map.index, 0, recording.Finish(outcome), &error)) {
            std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
            run.replays_written = false;
        }
        Deliver_Map(run, paths, true, outcome);
    }
    return true;
}

// By default as many flight processes as the cores keep busy: refereed, a map's pilots
// compute side by side, each host spinning briefly between its calls, so a flight process
// and its hosts take a core per pilot and one more.
int Usable_Cores() {
    // The affinity mask counts the cores this process may run on, not those of the machine: a job
    // pinned to 4 cores of 64 gets 4. If the call fails, one core is assumed.
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

// With 16 cores and 3 pilots a map takes 3 + 1 cores, so 16 / 4 = 4 processes. With 2 cores and 5
// pilots the division gives 0, which max raises to 1. An explicit --jobs is taken as it stands.
int Jobs_Of(const Options& options, std::size_t pilots) {
    if (options.jobs > 0) return options.jobs;
    return std::max(1, Usable_Cores() / static_cast<int>(pilots + 1));
}

// A --jobs whose flight processes and hosts outnumber the cores flies slower than the default:
// each flight hands its pilots their calls in lock step, and every wait for a core holds a
// whole map up. Said once, so that an organiser knows why more processes gave less.
void Note_Oversubscribed(const Options& options, std::size_t pilots, std::size_t maps) {
    if (options.jobs <= 0 || options.quiet) return;
    // More processes than maps would have nothing to do, so --jobs 8 with 3 maps is judged as 3.
    const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(options.jobs), maps);
    const int cores = Usable_Cores();
    const int fitting = std::max(1, cores / static_cast<int>(pilots + 1));
    // Take 16 cores, 3 pilots and 8 processes: 8 * 4 = 32 exceeds 16, and 8 exceeds the fitting 4,
    // so the note is printed. The second test keeps it quiet where the default is no smaller: one
    // process on 2 cores needs 4, yet one is the least there can be.
    if (used * (pilots + 1) <= static_cast<std::size_t>(cores) ||
        used <= static_cast<std::size_t>(fitting))
        return;
    std::fprintf(stderr,
                 "quarn_batch: --jobs %d: %zu flight processes and their %zu pilot hosts "
                 "outnumber the %d core%s, which makes every flight slower; the default, %d, "
                 "keeps them busy\n",
                 options.jobs, used, used * pilots, cores, cores == 1 ? "" : "s", fitting);
}

// The page, the results database, the cleanup of every process-wide service, the summary;
// the exit status.
int Finish_Run(Run_State& run, const Run_Paths& paths, const Contest_Header& header, bool flown,
               const std::string& error, Orvane::Renderer& renderer) {
    if (!paths.replays.empty()) Remove_Part_Directory(paths.replays);
    std::string write_error;
    // Outputs, page and database form a chain in which a step runs only if the one before
    // succeeded, so write_error holds the first failure.
    bool written = run.outputs.Finish(&write_error);
    // The hint needs a JSON Lines file to resume from and a contest that is not split; otherwise
    // the bare error is shown.
    if (!written && !paths.jsonl.empty() && header.shards == 1)
        write_error += " (a full disk?); the maps " + paths.jsonl +
                       " holds whole stand: once there is room, the same command with --resume "
                       "flies the others";
    // These pointers reach into run.flown_maps, which must not grow or be moved from while they
    // are in use.
    std::vector<const Map_Outcome*> all_maps;
    all_maps.reserve(run.flown_maps.size());
    for (const Map_Outcome& map : run.flown_maps) all_maps.push_back(&map);
    if (written && !paths.html.empty()) {
        Contest_Page_Sources sources;
        sources.replay_dir = paths.replays;
        sources.log_dir = paths.logs;
        sources.provenance = Provenance_Items(header.provenance);
        written =
            Write_Contest_Page(paths.html, run.outputs.Summary(), all_maps, sources, &write_error);
    }
    // Only a contest flown to its end goes into the database.
    if (written && flown && !paths.sqlite.empty()) {
        Results_Append appended;
        written =
            Append_To_Results_Database(paths.sqlite, header, all_maps, &appended, &write_error);
        if (written)
            std::fprintf(stderr, "quarn_batch: %s\n",
                         Describe_Append(paths.sqlite, appended).c_str());
    }
    // The teardown comes before the status checks below, so a run that failed to fly or to write
    // is cleaned up too.
    Game_State::Unload_All_Plugins(Game_State::Contest_Data());
    Game_State::Remove_Terrain();
    Game_State::Tear_Down_Contest_Scene();
    Game_State::Release_Flight_Media();
    Game_State::Reset_Running_Total();
    renderer.Shut_Down();
    Orvane::Textures().Release_All();

    // When flying and writing both failed, only the flying error is printed.
    if (!flown) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Status_Failed;
    }
    if (!written) {
        std::fprintf(stderr, "quarn_batch: %s\n", write_error.c_str());
        return Status_Failed;
    }
    // The summary goes to stdout while notes and errors go to stderr, so it can be piped on its
    // own. It is printed even if a replay is missing; the status below tells of that.
    Print_Summary(stdout, run.outputs.Summary(), run.outputs.Way(), header.provenance,
                  run.outputs.Drawing_Files());
    return run.replays_written ? Status_Done : Status_Failed;
}

// %g drops trailing zeros, so 10.0 reads "10 s" and 2.5 reads "2.5 s".
std::string Seconds(double seconds, const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%g s %s", seconds, what);
    return text;
}

// The header and the provenance record: the rules every part of the contest shares, and
// this run's way of flying.
Contest_Header Make_Header(const Shard& shard, const Options& options, const Map_Plan& plan,
                           const Pilot_Table& table, const std::string& way, Provenance record) {
    record.shard = std::to_string(shard.index) + " of " + std::to_string(shard.count);
    // In the "maps" entry, a source without a slash makes rfind return npos, and npos + 1 wraps to
    // 0, so the whole name is kept; "/x/list.txt" gives "list.txt".
    record.settings = {
        // The list's file name only: shards started in other folders read one list.
        {"maps", std::to_string(plan.seeds.size()) + " from " +
                     plan.source.substr(plan.source.rfind('/') + 1)},
        {"max_flight", Max_Flight_Text(Steps_For(options.max_flight))},
        {"tick_limit", Seconds(options.tick_timeout, "a call, loading and Init included")},
        {"flight_cpu", Seconds(options.flight_cpu, "of CPU time a flight")},
        {"pilot_memory", std::to_string(options.pilot_memory_mb) + " MB a pilot host"}};
    // Recorded only when the plan drew random maps; with fixed seeds the number had no effect on
    // what was flown.
    if (plan.has_random)
        record.settings.emplace_back("random_seed", std::to_string(plan.random_seed));
    record.way = way;
    record.clock = Update_Clock(way);
    record.guarantee = Way_Guarantee(way);
    // `taken` holds indexes into `candidates`, so pilots that were passed over do not appear in
    // the record.
    for (std::size_t i : table.taken)
        record.pilots.emplace_back(table.candidates[i].file, table.candidates[i].sha256);
    record.keyed = !options.key_file.empty();

    Contest_Header header;
    header.build = record.build;
    // This is a copy, so the record must be complete by now; a field set on it further down would
    // not reach the header.
    header.provenance = record;
    header.way = way;
    header.shard = shard.index;
    header.shards = shard.count;
    header.max_steps = Steps_For(options.max_flight);
    header.seeds = plan.seeds;
    header.pilot_files = table.Files();
    header.pilot_names = table.Names();
    header.pilot_hashes = table.Hashes();
    return header;
}

bool Read_Plan(const Options& options, const std::string& start, const Shard& shard, Map_Plan* plan,
               std::string* error) {
    // The process is already in the run directory, so a --maps file is made absolute against the
    // starting directory in a copy of the options, while "map_list.txt" stays relative to the run
    // directory.
    Options paths = options;
    if (paths.map_source == Map_Source::List_File)
        paths.maps_file = Absolute_Path(start, paths.maps_file);
    if (!Plan_Maps(paths, "map_list.txt", static_cast<std::uint32_t>(std::time(nullptr)), plan,
                   error))
        return false;
    for (const std::string& note : plan->notes)
        std::fprintf(stderr, "quarn_batch: %s\n", note.c_str());
    if (plan->has_random) {
        // Without --random-seed the clock supplies the seed, and shards started a second apart
        // would draw different maps. A shard is therefore refused, while a whole run just prints
        // the seed it used.
        if (shard.enabled && !options.random_seed_given) {
            *error = plan->source +
                     " asks for random maps: the shards must draw the same ones; give "
                     "--random-seed N (for example the array job's id)";
            return false;
        }
        if (!options.quiet)
            std::fprintf(stderr,
                         "quarn_batch: random maps drawn from seed %" PRIu32
                         " (--random-seed %" PRIu32 " draws them again)\n",
                         plan->random_seed, plan->random_seed);
    }
    return true;
}

// The returned function refers to `way` instead of copying it, so the caller's object must live as
// long as the prober is used.
Pilot_Prober Prober_For(const Way_Of_Flying& way) {
    if (way.in_process) return &Probe_All_Here;
    return [&way](const std::vector<std::string>& files) {
        return Probe_In_Hosts(way.sandbox, way.limits, files);
    };
}

}  // namespace

// Fills the limits and the sandbox from the same options, so that referee and host work with the
// same memory figure. Except in-process, it ends by probing that hosts can start on this machine,
// so a refusal shows up before anything is flown.
bool Choose_Way(const Options& options, const std::string& run_directory, Way_Of_Flying* way,
                std::string* error) {
    way->in_process = options.in_process;
    way->limits.call_cpu_seconds = options.tick_timeout;
    way->limits.flight_cpu_seconds = options.flight_cpu;
    way->limits.memory_mb = options.pilot_memory_mb;
    way->sandbox.isolation = options.unsandboxed ? Isolation::Unsandboxed : Isolation::Sandboxed;
    way->sandbox.host_program = Host_Program_Beside_Self();
    way->sandbox.run_directory = run_directory;
    way->sandbox.memory_mb = options.pilot_memory_mb;
    way->sandbox.cpu_seconds = Host_Cpu_Seconds(options.flight_cpu);
    // No host is started in-process, so there is no sandbox to probe.
    if (way->in_process) return true;
    std::string refused;
    if (!Probe_Sandbox(way->sandbox, &refused)) {
        *error = options.unsandboxed
                     ? "cannot start pilot hosts: " + refused
                     : "this machine refuses the pilots' sandbox: " + refused +
                           "; nothing was flown (--unsandboxed flies without it, NOT fairly)";
        return false;
    }
    return true;
}

int Run_Contest(const Options& options) {
    // Must be read before the chdir below, since output paths, the key file and the maps file are
    // given relative to it.
    const std::string start = Working_Directory();
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0)
        return Usage_Error("--dir " + options.dir + ": " + std::strerror(errno));
    const std::string run_directory = Working_Directory();

    Shard shard = options.shard;
    std::string error;
    if (!Resolve_Shard(&shard, &Environment, &error)) return Usage_Error(error);
    const Run_Paths paths = Resolve_Paths(options, start, shard);
    if (!Check_Output_Paths({{"--report", paths.report},
                             {"--csv", paths.csv},
                             {"--jsonl", paths.jsonl},
                             {"--html", paths.html},
                             {"contest.json (beside --report)", paths.record},
                             {"--sqlite", paths.sqlite}},
                            &error))
        return Usage_Error(error);
    std::string key;
    if (!options.key_file.empty()) {
        // A shard passes this test without --jsonl, because Resolve_Paths has already given it a
        // part file.
        if (paths.jsonl.empty()) return Usage_Error("--key signs JSON lines: give --jsonl FILE");
        if (!Load_Key(Absolute_Path(start, options.key_file), &key, &error))
            return Usage_Error(error);
    }
    // The build's digest is computed beside the pilot table's probes.
    Provenance record;
    Build_Hash build_hash;
    if (!Start_Provenance(options.command, &record, &error, &build_hash)) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Status_Failed;
    }
    if ((!paths.replays.empty() && !Prepare_Replay_Directory(paths.replays, &error))) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Status_Failed;
    }
    Map_Plan plan;
    if (!Read_Plan(options, start, shard, &plan, &error)) return Usage_Error(error);

    Way_Of_Flying way;
    if (!Choose_Way(options, run_directory, &way, &error)) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Status_Failed;
    }
    if (!way.in_process && !Make_Directory(paths.logs, &error)) {
        std::fprintf(stderr, "quarn_batch: --pilot-logs: %s\n", error.c_str());
        return Status_Failed;
    }
    if (!options.quiet) std::fprintf(stderr, "quarn_batch: %s\n", Way_Guarantee(Way_Name(way)));

    // The contest runs on the null back ends: no window, no picture, the same flights.
    Headless_Devices devices;
    Start_Headless_Devices(&devices);

    Pilot_Table table;
    if (!Build_Pilot_Table(options.pilots, Prober_For(way), &table, &error))
        return Usage_Error(error);
    if (!options.quiet) Print_Pilot_Table(stderr, table, run_directory);
    if (!Hash_Taken_Pilots(&table, &error)) {
        std::fprintf(stderr, "quarn_batch: %s; nothing was flown\n", error.c_str());
        return Status_Failed;
    }
    if (table.taken.empty()) {
        // A contest of no one is no result: say why, and that nothing was flown.
        std::fprintf(stderr, "quarn_batch: no pilot to fly: %s; nothing was flown\n",
                     std::any_of(table.candidates.begin(), table.candidates.end(),
                                 [](const Pilot_Candidate& c) {
                                     // Files that are not named like a plugin do not count as
                                     // passed over, so a directory holding nothing else, or
                                     // nothing at all, gets the "no library named NAME.so"
                                     // message.
                                     return c.verdict !=
                                            Game_State::Plugin_Verdict::Not_Plugin_Name;
                                 })
                         ? "every library was passed over (the pilot table says why)"
                         : "the run directory holds no library named NAME.so");
        return Status_Failed;
    }
    // Waits for the digest begun in Start_Provenance. It has to come before Make_Header, which
    // copies record.build into the header.
    if (!build_hash.Finish(&record.build, &error)) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Status_Failed;
    }
    Contest_Header header = Make_Header(shard, options, plan, table, Way_Name(way), record);
    // Names are compared exactly with the files of the pilots that will fly, so a pilot that was
    // passed over is refused here as well.
    for (const std::string& file : options.replays_drawing) {
        if (std::find(header.pilot_files.begin(), header.pilot_files.end(), file) ==
            header.pilot_files.end())
            return Usage_Error("--replays-drawing " + file + ": no pilot of this contest");
    }
    header.drawing_files = options.replays_drawing;

    std::vector<Planned_Map> maps;
    for (std::size_t i = 0; i < plan.seeds.size(); ++i) {
        // Seeds are dealt out in turn: shard 1 of 3 with 8 seeds flies positions 1, 4 and 7. The
        // map keeps its position in the whole contest as its index, so no two shards use the same
        // one.
        if (static_cast<int>(i % static_cast<std::size_t>(shard.count)) == shard.index)
            maps.push_back(Planned_Map{static_cast<int>(i), plan.seeds[i]});
    }
    Resume_Point resume;
    if (options.resume) {
        if (!Read_Resume_Point(paths.jsonl, header, maps, &resume, &error) ||
            (!paths.replays.empty() && !Keep_Maps_With_Replays(paths.replays, &resume, &error)))
            return Usage_Error("--resume: " + error);
        if (!options.quiet)
            std::fprintf(stderr, "quarn_batch: %s\n", Describe_Resume(resume, maps.size()).c_str());
        // Counts on the resumed maps being the first ones of this run's list, in order: with 10
        // maps and 4 kept, the first 4 are erased and 6 are flown.
        maps.erase(maps.begin(), maps.begin() + static_cast<std::ptrdiff_t>(resume.maps.size()));
    }
    Run_State run(options.quiet, static_cast<int>(maps.size()));
    // On --resume, Open gets an empty JSON Lines path so as not to start that file afresh;
    // Continue_Jsonl then carries on after the kept bytes. Report and CSV are opened as for a new
    // run.
    const bool opened = run.outputs.Open(paths.report, paths.csv, options.resume ? "" : paths.jsonl,
                                         header, key, &error) &&
                        (!options.resume ||
                         run.outputs.Continue_Jsonl(paths.jsonl, resume.Kept_Bytes(), key, &error));
    // Open and Continue_Jsonl both take the key, so it is dropped after the second of them, and
    // before the result is looked at, so that a failed opening drops it too.
    Forget_Key(&key);
    if (!opened || (!paths.record.empty() &&
                    !Write_Provenance_File(paths.record, header.provenance, &error))) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Status_Failed;
    }
    for (Map_Outcome& map : resume.maps) {
        // Feeds earlier maps back to the outputs before new ones arrive. It must precede the move
        // below, which leaves `map` without its contents.
        run.outputs.Restore_Map(map);
        if (!paths.html.empty() || !paths.sqlite.empty()) run.flown_maps.push_back(std::move(map));
    }

    Game_State::Test_Brain_State state;
    Game_State::Set_Up_Contest_Scene(&devices.renderer);
    Game_State::Contest_Data().lineup.files = header.pilot_files;
    if (!maps.empty()) Game_State::Hold_Flight_Media();

    bool flown = true;
    // With no maps left there is nothing to referee: Fly_Here returns at once, and Finish_Run
    // still writes the outputs from the restored maps.
    if (way.in_process || header.pilot_files.empty() || maps.empty()) {
        flown = Fly_Here(state, maps, header.max_steps, paths, run);
    } else {
        Referee_Settings settings;
        settings.jobs = Jobs_Of(options, header.pilot_files.size());
        Note_Oversubscribed(options, header.pilot_files.size(), maps.size());
        settings.max_steps = header.max_steps;
        settings.limits = way.limits;
        settings.sandbox = way.sandbox;
        settings.pilot_files = header.pilot_files;
        settings.pilot_names = header.pilot_names;
        settings.replay_dir = paths.replays;
        settings.log_dir = paths.logs;
        settings.drawing_files = header.drawing_files;
        // The callbacks hold references to `run` and `paths`, which live in this function beyond
        // the call. On false, `error` carries the reason to Finish_Run, which prints it after
        // closing the outputs.
        flown = Fly_Refereed(
            state, maps, settings,
            [&](const Map_Outcome& map) { Deliver_Map(run, paths, false, map); },
            [&](const Map_Outcome& map, const Flight_Outcome& f) { Report_Failure(run, map, f); },
            &error);
    }
    // Ends the progress display before Finish_Run prints its own messages to the same stderr.
    run.progress.Finish();
    return Finish_Run(run, paths, header, flown, error, devices.renderer);
}

}  // namespace Batch
