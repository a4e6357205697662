// map_list.txt: any bytes give a schedule of at most 256 seeds with the first one current.
#include <cstdlib>

#include "contest/map_schedule.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Game_State::Map_Schedule schedule;
    Game_State::Read_Map_Schedule(Fuzz::Input_File(data, size, "map_list.txt").c_str(), &schedule);
    if (schedule.count < 0 || schedule.count > Game_State::Max_Map_Seeds || schedule.current != 0)
        std::abort();
    return 0;
}
