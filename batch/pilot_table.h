// The pilots of a batch run: every entry of the run directory that the program's loader
// considers, in its order, with why it was taken or passed over. Each candidate is opened as
// the loader opens it (in a child process of its own unless the run is in-process, so that a
// library whose loading crashes or hangs only costs its own entry) and a taken one is asked
// for its AI name once, for the table, the summary and the rows of a flight that fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "contest/plugin_loader.h"

namespace Batch {

struct Pilot_Candidate {
    std::string file;
    Game_State::Plugin_Verdict verdict = Game_State::Plugin_Verdict::Usable;
    std::string detail;         // the loader's message, the missing export, or how the probe failed
    bool probe_failed = false;  // crashed or hung while being opened
    bool selected = true;       // false: left out by --pilots
    bool taken = false;
    std::uint32_t number = 0;  // lander number when taken
    std::string ai_name;       // when taken
    std::string same_name_as;  // an earlier taken pilot with the same AI name
    std::string sha256;        // of the file's bytes (hex), when taken
};

struct Pilot_Table {
    std::vector<Pilot_Candidate> candidates;  // directory order
    std::vector<std::size_t> taken;           // indices into candidates, in lander order

    std::vector<std::string> Files() const;   // taken pilots' files, lander order
    std::vector<std::string> Names() const;   // their AI names
    std::vector<std::string> Hashes() const;  // their files' SHA-256 (hex)
};

// What opening one candidate found: the loader's verdict with its detail and, when usable,
// the AI name; or, when the attempt itself failed (its host crashed or hung), false with how.
struct Probe_Result {
    Game_State::Plugin_Verdict verdict = Game_State::Plugin_Verdict::Usable;
    std::string detail;
    std::string ai_name;
};
// What probing one file gave: `opened` with the result, or how the attempt failed.
struct Probe_Answer {
    bool opened = false;
    Probe_Result result;
    std::string failure;
};
// Probes every file of the list (side by side where it can); one answer a file, in order.
using Pilot_Prober =
    std::function<std::vector<Probe_Answer>(const std::vector<std::string>& files)>;

// Opens the file in this process, as the loader does, and asks for its name (--in-process).
bool Probe_Here(const std::string& file, Probe_Result* result, std::string* failure);
// Probe_Here for each file, one after another.
std::vector<Probe_Answer> Probe_All_Here(const std::vector<std::string>& files);

// Scans the working directory (the run directory) as the loader does and opens every
// candidate with `probe`. `wanted` (from --pilots) limits the taken ones; a wanted file that
// is not a usable pilot is an error. False with the message in *error.
bool Build_Pilot_Table(const std::vector<std::string>& wanted, const Pilot_Prober& probe,
                       Pilot_Table* table, std::string* error);

// The SHA-256 of every taken pilot's file, for the contest's records. False with the file
// named in *error when one cannot be read.
bool Hash_Taken_Pilots(Pilot_Table* table, std::string* error);

// The table, one line per library candidate (a name ending in ".so" in any case), the other
// entries of the folder counted in one line, for stderr.
void Print_Pilot_Table(std::FILE* out, const Pilot_Table& table, const std::string& directory);

}  // namespace Batch
