#include "contest/map_schedule.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/random.h"
#include "platform/runtime_numbers.h"
#include "platform/text_file.h"

namespace Game_State {

// "random" as a whole line asks for a random seed. The line may end in "\n", "\r", nothing
// (the last line), or "\r\n": a map list written with Windows line ends reads as it did where
// text mode turned them into "\n".
bool Is_Random_Line(const char* line) {
    return std::strcmp(line, "random\n") == 0 || std::strcmp(line, "random\r") == 0 ||
           std::strcmp(line, "random") == 0 || std::strcmp(line, "random\r\n") == 0;
}

void Read_Map_Schedule(const char* path, Map_Schedule* schedule) {
    Read_Map_Schedule(path, schedule, static_cast<std::uint32_t>(std::time(nullptr)), {});
}

void Read_Map_Schedule(const char* path, Map_Schedule* schedule, std::uint32_t random_seed,
                       const Map_Line_Observer& observer) {
    std::FILE* file = std::fopen(path, "r");
    Orvane::Platform::Random().Seed(random_seed);
    schedule->count = 0;
    schedule->current = 0;

    if (file) {
        char line[Orvane::Platform::Line_Buffer_Size];
        while (schedule->count < Max_Map_Seeds && Orvane::Platform::Read_Line(file, line)) {
            const bool random = Is_Random_Line(line);
            const std::int32_t seed =
                random ? Orvane::Platform::Random().Next() : Orvane::Platform::Atoi(line);
            schedule->seeds[schedule->count] = seed;
            ++schedule->count;
            if (observer) observer(line, random, seed);
        }
        std::fclose(file);
    }
    if (schedule->count == 0) {
        schedule->count = 1;
        schedule->seeds[0] = Orvane::Platform::Random().Next();
    }
}

}  // namespace Game_State
