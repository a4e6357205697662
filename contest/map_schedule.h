// The map schedule: the seeds of the contest's maps, one a map, read from the map list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Game_State {

constexpr int Max_Map_Seeds = 256;  // further map-list lines are ignored

struct Map_Schedule {
    std::int32_t seeds[Max_Map_Seeds] = {};
    std::int32_t count = 0;
    std::int32_t current = 0;
};

// Reads the schedule from a map list (missing file or no line: one random map); the random
// generator is reseeded with the calendar time first. At most 256 seeds; further lines are
// ignored.
void Read_Map_Schedule(const char* path, Map_Schedule* schedule);

// Called for every map-list line the schedule takes, in order: the text as read (at most 255
// characters, newline kept; a longer line arrives as several pieces), whether it asked for a
// random seed, and the seed it became.
using Map_Line_Observer = std::function<void(const char* text, bool random, std::int32_t seed)>;

// The same with the generator seeded with `random_seed`, each line taken shown to `observer`.
void Read_Map_Schedule(const char* path, Map_Schedule* schedule, std::uint32_t random_seed,
                       const Map_Line_Observer& observer);

// Reads one seed: a signed 32-bit number and nothing else (no blanks, nothing after it).
bool Parse_Seed(const std::string& text, std::int32_t* seed);

// Reads a seed list "1-20,42,-7" (the programs' --seeds): single seeds and inclusive ascending
// ranges of signed 32-bit values, at most `limit` seeds in all, appended to *seeds. False with
// the reason in *error (and *seeds untouched).
bool Parse_Seed_List(const std::string& text, std::size_t limit, std::vector<std::int32_t>* seeds,
                     std::string* error);

// True for a line that asks for a random seed: "random" alone, with "\n", "\r" or "\r\n".
bool Is_Random_Line(const char* line);

}  // namespace Game_State
