// The batch runner's command line: what to fly, how, and where the results go.
//
//   quarn_batch [OPTIONS]                 fly a contest
//   quarn_batch merge [OPTIONS] PART...   join the parts of a sharded contest
//   quarn_batch verify FILE...            fly replays again and check them
//   quarn_batch compare A B               two pilots (or two earlier runs) map by map
//
// Long options only, each as "--name value" or "--name=value". Parsing is a pure function of
// the arguments: no file is opened and nothing is printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Batch {

constexpr double Default_Max_Flight = 300.0;   // simulated seconds
constexpr double Default_Tick_Timeout = 10.0;  // CPU seconds per pilot call
constexpr double Default_Flight_Cpu = 300.0;   // CPU seconds per flight
constexpr int Default_Pilot_Memory_Mb = 1024;

// Which maps to fly: the run directory's map_list.txt, another map-list file, or seeds.
enum class Map_Source { Run_Directory_List, List_File, Seeds };

struct Shard {
    bool enabled = false;
    bool from_environment = false;  // "--shard auto": K and N from the scheduler
    int index = 0;                  // K, 0 .. count - 1
    int count = 1;                  // N
    int count_option = 0;           // --shard-count N (with JOB_COMPLETION_INDEX), 0 when absent
};

struct Options {
    bool merge = false;    // "merge" sub-command
    bool verify = false;   // "verify" sub-command: `files` are the replays
    bool check = false;    // "check" sub-command: `files` holds the one pilot
    bool compare = false;  // "compare" sub-command: `files` holds the two pilots or runs
    bool help = false;

    std::string dir;  // run directory; "" = the working directory
    Map_Source map_source = Map_Source::Run_Directory_List;
    std::string maps_file;            // --maps
    std::vector<std::int32_t> seeds;  // --seeds, in the order given
    std::vector<std::string> pilots;  // --pilots, file names; empty = all
    std::string report = "results.txt";
    bool report_given = false;
    std::string csv;      // "" = none
    std::string jsonl;    // "" = none (a shard defaults to a part file)
    std::string replays;  // --replays DIR: a replay file per map there; "" = none
    // --replays-drawing A.so,...: these pilots' debug drawing kept in the replays (a debug run)
    std::vector<std::string> replays_drawing;
    std::string html;  // --html FILE: the contest page; "" = none
    double max_flight = Default_Max_Flight;
    double tick_timeout = Default_Tick_Timeout;
    int jobs = 0;  // 0 = as many as the cores keep busy (batch_run.cpp, Jobs_Of)
    bool in_process = false;
    bool unsandboxed = false;
    double flight_cpu = Default_Flight_Cpu;
    int pilot_memory_mb = Default_Pilot_Memory_Mb;
    std::string pilot_logs;  // "" = pilot-logs beside the report
    bool strict = false;
    bool quiet = false;
    bool random_seed_given = false;
    std::uint32_t random_seed = 0;
    Shard shard;

    std::vector<std::string> parts;  // merge: the part files
    std::vector<std::string> files;  // verify: the replay files; check, compare: the operands
};

// Parses argv[1..] (argv[0] is the program). False with a message naming the bad argument
// in *error (the caller prints it and exits with status 2).
bool Parse_Options(const std::vector<std::string>& arguments, Options* options, std::string* error);

// Reads a seed list "1-200,42,-7": single seeds and inclusive ascending ranges of signed
// 32-bit values. False with the reason in *error.
bool Parse_Seed_List(const std::string& text, std::vector<std::int32_t>* seeds, std::string* error);

// Resolves "--shard auto" from the environment: SLURM_ARRAY_TASK_ID and
// SLURM_ARRAY_TASK_COUNT, or JOB_COMPLETION_INDEX with --shard-count. `lookup` returns a
// variable's value or null. False with the reason in *error.
bool Resolve_Shard(Shard* shard, const char* (*lookup)(const char* name), std::string* error);

// The --help text.
const char* Usage_Text();

}  // namespace Batch
