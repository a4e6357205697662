/*
 * Gathers where a run's results came from into one record and renders that record as a JSON line
 * or as label/value pairs. Start_Provenance fills in what this process can know about itself; the
 * shard, settings, way, pilots and parts are left to the caller. The executable's digest is either
 * computed on the spot or handed to a Build_Hash, whose child process sends it back through a pipe
 * as a single line. Provenance_Json and Provenance_Items each walk the record on their own, so a
 * new field has to be added to both.
 */
#include "batch/provenance.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "batch/child_process.h"
#include "batch/digest.h"
#include "batch/outputs.h"
#include "replay/build_id.h"

namespace Batch {

namespace {

// Swaps each control byte for one '?', so the length stays the same. The cast matters where char
// is signed: without it, UTF-8 bytes of 0x80 and up would be negative and count as below 0x20.
std::string Shown(const std::string& text) {
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

std::string Json_Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string json = "{";
    for (std::size_t i = 0; i < pairs.size(); ++i)
        json += (i ? "," : "") + Json_String(pairs[i].first) + ":" + Json_String(pairs[i].second);
    return json + "}";
}

// For example "max_flight" becomes "max flight".
std::string Label(const std::string& key) {
    std::string label = key;
    for (char& c : label)
        if (c == '_') c = ' ';
    return label;
}

}  // namespace

// Matters when Start was not followed by Finish: the child is killed first so that the wait does
// not last until the digest is done. After Finish both members are -1 and nothing happens here.
Build_Hash::~Build_Hash() {
    if (read_fd_ >= 0) close(read_fd_);
    if (pid_ > 0) {
        Kill_Child(pid_);
        waitpid(pid_, nullptr, 0);
    }
}

void Build_Hash::Start() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
        const int write_fd = ends[1];
        pid_ = Start_Child([write_fd] {
            // One line: "+" and the digest, or "-" and why it could not be made.
            std::string sha256, error;
            // The child runs the same executable, so its own /proc/self/exe names the file the
            // runner needs hashed.
            const std::string line =
                Sha256_File("/proc/self/exe", &sha256, &error) ? "+" + sha256 : "-" + error;
            return Write_All(write_fd, line.data(), line.size()) ? 0 : 1;
        });
        // The runner's copy of the write end must go, or the read loop in Finish would never see
        // the end of the pipe.
        close(ends[1]);
        if (pid_ > 0) {
            read_fd_ = ends[0];
            return;
        }
        close(ends[0]);
    }
    // No process for it: here and now.
    done_ = true;
    // An empty sha256_ is what Finish takes as failure, so nothing partial may stay in it.
    if (!Sha256_File("/proc/self/exe", &sha256_, &error_)) sha256_.clear();
}

// Blocks until the child has closed its end of the pipe. The result is kept, so a second call
// answers from the members without touching the pipe or the process. Start must have run before.
bool Build_Hash::Finish(std::string* sha256, std::string* error) {
    if (!done_) {
        std::string line;
        char buffer[512];
        for (;;) {
            const ssize_t n = read(read_fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // End of pipe and a read error both end the loop; the check of the line's form below
            // decides whether the digest arrived.
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        close(read_fd_);
        read_fd_ = -1;
        // Reaps the child; its exit status is not looked at. Clearing pid_ afterwards keeps the
        // destructor from signalling a process id that may by then belong to another process.
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
        done_ = true;
        // 65 is the '+' and 64 hex digits. A line cut short by a child that died fails this test
        // and gets the general message, as does a '-' with no reason after it.
        if (line.size() == 65 && line[0] == '+') {
            sha256_ = line.substr(1);
        } else {
            error_ = line.size() > 1 && line[0] == '-'
                         ? line.substr(1)
                         : "the executable's SHA-256 could not be computed";
        }
    }
    if (sha256_.empty()) {
        *error = error_;
        return false;
    }
    *sha256 = sha256_;
    return true;
}

bool Start_Provenance(const std::vector<std::string>& command, Provenance* record,
                      std::string* error, Build_Hash* build) {
    if (build) {
        build->Start();
    } else if (!Sha256_File("/proc/self/exe", &record->build, error)) {
        return false;
    }
    record->commit = Replay::Harness_Build_Id();
    record->command = command;
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
    record->date = date;
    record->cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    cpu_set_t cpus;
    // 0 means that the affinity mask could not be read, not that no core is usable.
    record->cores_usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    return true;
}

// Any string but the two tested here gets the last sentence, so a further way of flying needs its
// own branch above it.
const char* Way_Guarantee(const std::string& way) {
    if (way == "in-process")
        return "flying in this process (--in-process): NOT FAIR, pilots share the runner and the "
               "wall clock times them";
    if (way == "unsandboxed")
        return "flying unsandboxed (--unsandboxed): NOT FAIR, pilots run in processes of their "
               "own but can reach the machine; timed by their own CPU time";
    return "flying fairly: every pilot in a sandbox of its own, the flights and scores where "
           "no pilot can reach them, each call timed by the pilot's own CPU time";
}

std::string Provenance_Json(const Provenance& r) {
    std::string json = "{\"build\":" + Json_String(r.build) +
                       ",\"commit\":" + Json_String(r.commit) + ",\"command\":[";
    for (std::size_t i = 0; i < r.command.size(); ++i)
        json += (i ? "," : "") + Json_String(r.command[i]);
    json += "],\"date\":" + Json_String(r.date) + ",\"cores\":" + std::to_string(r.cores) +
            ",\"cores_usable\":" + std::to_string(r.cores_usable) +
            ",\"shard\":" + Json_String(r.shard) + ",\"settings\":" + Json_Pairs(r.settings) +
            ",\"way\":" + Json_String(r.way) + ",\"clock\":" + Json_String(r.clock) +
            ",\"guarantee\":" + Json_String(r.guarantee) + ",\"pilots\":[";
    // The std::string around the separator is needed because "{" follows it: two plain literals
    // cannot be added.
    for (std::size_t i = 0; i < r.pilots.size(); ++i)
        json += std::string(i ? "," : "") + "{" + Json_Name("file", r.pilots[i].first) +
                ",\"sha256\":" + Json_String(r.pilots[i].second) + "}";
    json += "]";
    // Only a record with parts has this member; a reader must accept its absence.
    if (!r.parts.empty()) {
        json += ",\"parts\":[";
        for (std::size_t i = 0; i < r.parts.size(); ++i) {
            const Provenance::Part& p = r.parts[i];
            json += std::string(i ? "," : "") + "{" + Json_Name("file", p.file) +
                    ",\"shard\":" + Json_String(p.shard) + ",\"date\":" + Json_String(p.date) +
                    ",\"rows_sha256\":" + Json_String(p.rows_sha256) + "}";
        }
        json += "]";
    }
    return json + ",\"keyed\":" + (r.keyed ? "true" : "false") + "}";
}

bool Write_Provenance_File(const std::string& path, const Provenance& record, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        *error = path + ": cannot create";
        return false;
    }
    const std::string json = Provenance_Json(record) + "\n";
    const bool written = std::fwrite(json.data(), 1, json.size(), file) == json.size();
    // fclose comes first in the test so that the file is closed even after a short write. It also
    // reports errors that surface only when the buffered bytes are flushed.
    if (std::fclose(file) != 0 || !written) {
        *error = path + ": cannot write";
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> Provenance_Items(const Provenance& r) {
    std::vector<std::pair<std::string, std::string>> items = {
        {"build", r.build},
        {"commit", r.commit},
        {"command", Shown(Command_Text(r.command))},
        {"date", r.date},
        {"cores",
         std::to_string(r.cores) + " (" + std::to_string(r.cores_usable) + " usable by this run)"},
        {"shard", r.shard}};
    for (const auto& [key, value] : r.settings) items.emplace_back(Label(key), value);
    items.emplace_back("way", r.way + " (" + r.clock + "): " + r.guarantee);
    for (const auto& [file, sha256] : r.pilots)
        items.emplace_back("pilot " + Shown(file), "SHA-256 " + sha256);
    for (const Provenance::Part& p : r.parts)
        items.emplace_back("part " + Shown(p.file), "shard " + p.shard + ", flown " + p.date +
                                                        ", rows SHA-256 " + p.rows_sha256);
    items.emplace_back("keyed digest",
                       r.keyed ? "the JSON lines carry an HMAC-SHA-256 (--key)" : "none");
    return items;
}

// "out/run.html" gives "out/contest.json", and a bare "run.html" gives "contest.json".
std::string Contest_Json_Beside(const std::string& report) {
    if (report.empty()) return "";
    const std::size_t slash = report.rfind('/');
    return slash == std::string::npos ? "contest.json"
                                      : report.substr(0, slash + 1) + "contest.json";
}

// 12345 steps give "123.45 s (12345 steps)".
std::string Max_Flight_Text(std::int64_t steps) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s (%" PRId64 " steps)",
                  static_cast<double>(steps) / 100.0, steps);
    return text;
}

// Arguments made only of the listed characters stay bare; others, the empty one included, go in
// single quotes. A quote inside closes the string, adds an escaped quote and reopens it: it's
// becomes 'it'\''s'.
std::string Command_Text(const std::vector<std::string>& command) {
    std::string text;
    for (const std::string& argument : command) {
        if (!text.empty()) text += ' ';
        const bool plain =
            !argument.empty() && argument.find_first_not_of(
                                     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "0123456789_-+=./,:@%") == std::string::npos;
        if (plain) {
            text += argument;
            continue;
        }
        text += '\'';
        for (char c : argument) {
            if (c == '\'')
                text += "'\\''";
            else
                text += c;
        }
        text += '\'';
    }
    return text;
}

}  // namespace Batch
