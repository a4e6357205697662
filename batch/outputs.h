// What a batch run writes: the program's report (section by section, flushed per map, the
// running total at the end, through the contest's own report writer), a CSV and a JSON-lines
// file with one row per map and lander, and the summary table per pilot for stdout.
//
// The JSON lines carry everything the text report needs, bit for bit (floats with 9 and
// doubles with 17 significant digits), so that the parts of a sharded contest can be merged
// into the report one run would have written: a "contest" line first (build, shard, seeds,
// pilots), then per map a "map" line and its "lander" lines, and an "end" line last.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/flight.h"

namespace Batch {

// The JSON lines' format: 3 adds the members that tell why a flight ended; merge reads 1 on.
constexpr int Json_Format = 3;

// What every part of one contest shares; merge refuses parts whose headers differ.
struct Contest_Header {
    std::string build;  // the runner's own build (a hash of its executable)
    int shard = 0;      // K of N
    int shards = 1;
    std::int64_t max_steps = 0;
    std::vector<std::int32_t> seeds;  // the whole schedule
    std::vector<std::string> pilot_files;
    std::vector<std::string> pilot_names;
    std::vector<std::uint64_t> pilot_hashes;
    // How the pilots flew ("refereed", "unsandboxed", "in-process") and so which clock timed
    // their calls (Update_Clock).
    std::string way = "refereed";
    // The JSON lines' format the part was written in (3 records why each flight ended);
    // what this build writes is always the newest.
    int format = Json_Format;
    // The pilots whose drawing the replays kept (--replays-drawing): when any, a debug run,
    // not one for official results (those pilots had drawing callbacks all along).
    std::vector<std::string> drawing_files;
};

// The clock that times the pilots' calls in a way of flying: each pilot's own CPU time, or
// the wall clock (in-process).
const char* Update_Clock(const std::string& way);

// One pilot's line of the summary.
struct Pilot_Summary {
    std::string file;
    std::string ai_name;
    int maps = 0;
    int landed = 0;
    int crashed = 0;
    int flying = 0;  // still flying when its map was skipped
    int failed = 0;
    float total = 0.0f;            // summed in schedule order, as the running total is
    std::uint64_t exceptions = 0;  // Python exceptions over its maps
    int maps_with_exceptions = 0;
};

class Outputs {
public:
    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs();

    // Opens the files named ("" = not written) and writes the CSV header and the JSON
    // "contest" line. False with the failing file and the system's reason in *error.
    bool Open(const std::string& report, const std::string& csv, const std::string& jsonl,
              const Contest_Header& header, std::string* error);
    // One map, in schedule order: its report section (its scores added to the contest's
    // running total), its rows, the summary. Every file is flushed.
    void Write_Map(const Map_Outcome& map);
    // The running total, the "end" line; closes the files. False when a write failed.
    bool Finish(std::string* error);

    const std::vector<Pilot_Summary>& Summary() const { return summary_; }
    const std::string& Way() const { return way_; }
    const std::vector<std::string>& Drawing_Files() const { return drawing_files_; }

private:
    std::FILE* report_ = nullptr;
    std::FILE* csv_ = nullptr;
    std::FILE* jsonl_ = nullptr;
    std::vector<std::string> names_;  // files, for messages
    int maps_ = 0;
    std::string way_;
    std::vector<std::string> drawing_files_;
    std::vector<Pilot_Summary> summary_;
};

// The files a run or merge will write, each with the option that names it ("--report", ...;
// an empty path is not written). Before anything flies: no two name one file (by the path
// with its links and dots resolved), and each can be created where it is named (its folder
// exists and may be written, it is no folder itself). False with the reason in *error.
struct Output_Path {
    const char* option;
    std::string path;
};
bool Check_Output_Paths(const std::vector<Output_Path>& outputs, std::string* error);

// The pilots' places (lander numbers) by mean score over their maps, highest first; equal
// means keep lander order. A pilot without maps counts a mean of 0.
std::vector<std::size_t> Ranking(const std::vector<Pilot_Summary>& summary);

// The summary table (for stdout), in the order of Ranking, a line for each pilot whose Python
// code raised exceptions, the line that names the way of flying and its clock, and for a debug
// run (pilots whose drawing was recorded) a line saying it is one.
void Print_Summary(std::FILE* out, const std::vector<Pilot_Summary>& summary,
                   const std::string& way, const std::vector<std::string>& drawing_files = {});
// "a.so, b.so" for messages.
std::string Joined(const std::vector<std::string>& files);

// "Landed", "Crashed", "Flying".
const char* State_Name(std::int32_t state);

// JSON text of a string: quotes, backslashes and control bytes escaped; bytes that are not
// UTF-8 written as U+FFFD, so that the line is valid UTF-8 whatever the text holds.
std::string Json_String(const std::string& text);
// A name's member ("key":"text"); when the name is not UTF-8, followed by "key_bytes" with
// its raw bytes in hex, which a merge reads back.
std::string Json_Name(const char* key, const std::string& text);
// Exact decimal forms: a float with 9 significant digits, a double with 17.
std::string Exact_Float(float value);
std::string Exact_Double(double value);

}  // namespace Batch
