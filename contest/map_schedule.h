// The map schedule: the seeds of the contest's maps, one a map, read from the map list.
#pragma once

#include <cstdint>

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

}  // namespace Game_State
