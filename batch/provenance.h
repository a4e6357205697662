// Where a contest's results come from: the build and source commit that flew it, the command
// line, the rules it was flown under, the way of flying and what that guarantees, every pilot
// file with its SHA-256, the date and the machine. One record, written as a JSON object
// (contest.json beside the report, and the "provenance" member of the JSON lines' "contest"
// line), as the summary's last lines and as label/value pairs for the contest page.
//
// The date and the command line differ from run to run; nothing of the record reaches the
// report, the CSV or the JSON lines' map and lander lines.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Batch {

struct Provenance {
    std::string build;                 // SHA-256 of the executable that wrote the record
    std::string commit;                // the source commit it was built from, or "unknown"
    std::vector<std::string> command;  // its command line as given (a --key path, never a key)
    std::string date;                  // UTC, ISO 8601 (2027-01-01T05:20:39Z)
    int cores = 0;                     // the machine's online cores
    int cores_usable = 0;              // those this process may run on
    std::string shard;                 // "0 of 1", "2 of 4", or how many parts a merge joined
    // The rules the flights followed ("maps", "max_flight", "tick_limit", "flight_cpu",
    // "pilot_memory", and "random_seed" when maps were drawn): parts of one contest agree.
    std::vector<std::pair<std::string, std::string>> settings;
    std::string way;                                          // refereed, unsandboxed, in-process
    std::string clock;                                        // what timed the pilots' calls
    std::string guarantee;                                    // what the way of flying guarantees
    std::vector<std::pair<std::string, std::string>> pilots;  // file, SHA-256
    // A merge: each part's file, shard, date and digest of its rows.
    struct Part {
        std::string file;
        std::string shard;
        std::string date;
        std::string rows_sha256;
    };
    std::vector<Part> parts;
    bool keyed = false;  // the JSON lines carry an HMAC (the key itself is never recorded)
};

// The SHA-256 of this process's executable (tens of MB), computed in a process of its own
// while this one goes on: Start, later Finish for the digest.
class Build_Hash {
public:
    Build_Hash() = default;
    Build_Hash(const Build_Hash&) = delete;
    Build_Hash& operator=(const Build_Hash&) = delete;
    ~Build_Hash();

    void Start();
    // The digest (64 hex digits); false with the reason in *error when the executable could
    // not be read.
    bool Finish(std::string* sha256, std::string* error);

private:
    pid_t pid_ = -1;
    int read_fd_ = -1;
    bool done_ = false;  // computed here (no process could be started): in sha256_ or error_
    std::string sha256_, error_;
};

// The build, commit, date and cores of this process, now. False with the reason in *error
// when the executable cannot be read for its SHA-256. With `build` the digest is left to it
// (record->build stays empty until the caller takes it from build->Finish).
bool Start_Provenance(const std::vector<std::string>& command, Provenance* record,
                      std::string* error, Build_Hash* build = nullptr);

// What a way of flying guarantees, in one sentence (also the line a run prints at its start).
const char* Way_Guarantee(const std::string& way);

// The record as one JSON object on one line.
std::string Provenance_Json(const Provenance& record);

// Writes Provenance_Json and a line end to `path`. False with the reason in *error.
bool Write_Provenance_File(const std::string& path, const Provenance& record, std::string* error);

// The record as label/value pairs, in the order of the JSON object; a name's control bytes
// shown as '?'.
std::vector<std::pair<std::string, std::string>> Provenance_Items(const Provenance& record);

// Where the record goes beside a report: contest.json in its folder ("" for no report).
std::string Contest_Json_Beside(const std::string& report);

// A flight limit of `steps` 0.01 s steps, as "300 s (30000 steps)".
std::string Max_Flight_Text(std::int64_t steps);

// The command line as one shell-quoted line.
std::string Command_Text(const std::vector<std::string>& command);

}  // namespace Batch
