// The maps a batch run flies, in schedule order, with their seeds resolved before the first
// flight: a map list is read exactly as the program reads it (the same reader), "random" lines
// drawn in order from the generator seeded once, so every way of running a list gives the same
// caves. Lines the program reads loosely (a blank line, a word, "RANDOM", "1.5", a number
// beyond 32 bits) are named with their line numbers and the seeds they became.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_options.h"

namespace Batch {

struct Map_Plan {
    std::vector<std::int32_t> seeds;  // schedule order
    std::string source;               // the map list's path, or "--seeds"
    bool has_random = false;          // some seed was drawn at random
    std::uint32_t random_seed = 0;    // what the generator was seeded with
    std::vector<std::string> notes;   // lines read loosely, an empty list
};

// True when `line` (as read, newline kept) is a seed in the strict reading: an optional sign
// and decimal digits of a signed 32-bit value, then nothing but the line end.
bool Is_Strict_Seed_Line(const char* line);

// Builds the plan from the options: --seeds, --maps FILE or `run_list` (the run directory's
// map_list.txt). `calendar_seed` seeds the generator unless --random-seed was given. With
// --strict every note is an error. False with the message in *error (bad arguments).
bool Plan_Maps(const Options& options, const std::string& run_list, std::uint32_t calendar_seed,
               Map_Plan* plan, std::string* error);

}  // namespace Batch
