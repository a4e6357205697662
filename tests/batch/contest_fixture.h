// A small contest for the results database and resume tests: two pilots, three maps, rows
// whose terms follow the report's rule, and its JSON lines as the runner writes them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "batch/flight.h"
#include "batch/outputs.h"
#include "contest/report.h"
#include "support/temp_dir.h"

namespace Contest_Fixture {

inline Batch::Flight_Outcome Flight(std::uint32_t number, const std::string& file, float distance,
                                    double flight_time, std::int32_t state) {
    Batch::Flight_Outcome f;
    f.number = number;
    f.steps = static_cast<std::int64_t>(flight_time * 100.0);
    Game_State::Flight_Record& r = f.block.flight;
    r.state = state;
    r.position = {distance, 0.0f, 0.0f};
    r.flight_time = flight_time;
    r.fuel = 61.25;
    r.impact_speed_total = 3.5;
    f.block.terms = Game_State::Score_Flight(r, {0.0f, 0.0f, 0.0f}, {80.0f, 0.0f, 0.0f});
    Game_State::Copy_Name(f.block.file_name, file.c_str());
    Game_State::Copy_Name(f.block.ai_name, ("AI " + file).c_str());
    Game_State::Copy_Name(f.block.total_name, ("AI " + file).c_str());
    return f;
}

inline Batch::Contest_Header Header() {
    Batch::Contest_Header h;
    h.build = "b1";
    h.max_steps = 90000;
    h.seeds = {5, 6, 7};
    h.pilot_files = {"a.so", "b.so"};
    h.pilot_names = {"AI a.so", "AI b.so"};
    h.pilot_hashes = {std::string(64, '1'), std::string(64, '2')};
    return h;
}

inline std::vector<Batch::Planned_Map> Planned() { return {{0, 5}, {1, 6}, {2, 7}}; }

inline Batch::Map_Outcome Map(int index) {
    Batch::Map_Outcome map;
    map.index = index;
    map.seed = 5 + index;
    map.landers = {Flight(0, "a.so", 1.5f + static_cast<float>(index), 20.25, Game_State::Landed),
                   Flight(1, "b.so", 40.0f, 7.5, Game_State::Crashed)};
    return map;
}

// The JSON lines of the whole contest (`maps` of its three maps) as the runner writes them.
inline std::string Jsonl_Text(const Batch::Contest_Header& header, int maps = 3) {
    Temp_Dir dir;
    const std::string path = dir.File("rows.jsonl");
    {
        Batch::Outputs outputs;
        std::string error;
        EXPECT_TRUE(outputs.Open("", "", path, header, "", &error)) << error;
        for (int m = 0; m < maps; ++m) outputs.Write_Map(Map(m));
        EXPECT_TRUE(outputs.Finish(&error)) << error;
    }
    Game_State::Reset_Running_Total();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace Contest_Fixture
