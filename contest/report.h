// Scoring and the results report.
//
// When a map ends every lander is scored from six terms (nearness to the goal, flight time,
// contact speeds, slowest Tick, and two bonuses for ending near the goal), and a section is
// appended to results.txt; every score is added to a running total kept per pilot file name,
// written once when the contest ends. Each section is flushed when it is written, so a
// program that ends early keeps every reported map. Without a report file (it could not be
// created) scoring and the running total go on and only the writing is skipped.
#pragma once

#include <cstdio>
#include <vector>

#include "contest/contest.h"
#include "platform/types.h"

namespace Game_State {

constexpr float Near_Goal_Distance = 3.0f;        // metres: landing and fuel bonuses
constexpr double Slow_Tick_Milliseconds = 250.0;  // a longer Tick costs the update penalty

// The six terms of one lander's score and the values the report prints beside them.
struct Score_Terms {
    bool crashed = false;
    float distance = 0.0f;  // to the goal, x-y plane
    float progress = 0.0f;  // 1 - distance / start distance
    float distance_term = 0.0f;
    bool near_goal = false;
    float landing_bonus = 0.0f;
    float time_term = 0.0f;
    float fuel_left = 0.0f;  // fuel, 0 when below 0
    float fuel_bonus = 0.0f;
    float collision_term = 0.0f;
    double longest_update = 0.0;  // milliseconds
    float update_penalty = 0.0f;
    float score = 0.0f;
};

// What scoring reads of a lander at the end of its map.
struct Flight_Record {
    std::int32_t state = Flying;
    Orvane::Vector3 position{0, 0, 0};  // of its lander object
    double flight_time = 0.0;
    double fuel = 100.0;
    double impact_speed_total = 0.0;
    std::int64_t longest_tick = 0;  // performance-counter ticks
    // Why the flight ended, beside the score (never part of it): the lander's contacts as
    // the step recorded them, and whether it ended outside the cave's rock (set by whoever
    // flies the map, which knows the cave). False `ending_known`: a row read from outputs
    // written before these were recorded; the rest then says nothing.
    bool ending_known = true;
    Contact_Record crash_contact;
    Contact_Record hardest_contact;
    double landing_time = -1.0;  // negative: not landed
    bool left_cave = false;
};

// The lander's record; a lander without its object counts as standing at `start`.
Flight_Record Record_Flight(const Lander_Entry& lander, const Orvane::Vector3& start);

// What a score is made of: where and how a flight ended and its slowest call.
struct Score_Inputs {
    std::int32_t state = Flying;
    Orvane::Vector3 position{0, 0, 0};
    double flight_time = 0.0;
    double fuel = 100.0;
    double impact_speed_total = 0.0;
    double longest_update_ms = 0.0;
};

// The report's rule: the terms and score of `end`, with `start_distance` the distance (x-y
// plane) from the map's start to the goal. Score_Flight and the training env both score by it.
Score_Terms Score_Of(const Score_Inputs& end, const Orvane::Vector3& goal, float start_distance);

// Scores a flight against the goal and the map's start position.
Score_Terms Score_Flight(const Flight_Record& flight, const Orvane::Vector3& goal,
                         const Orvane::Vector3& start);
// Scores the lander against the goal and the map's start position (does not store the score).
Score_Terms Score_Lander(const Lander_Entry& lander, const Orvane::Vector3& goal,
                         const Orvane::Vector3& start);

// One lander's block of a map section, with everything its text and the running total need.
struct Lander_Block {
    char ai_name[Name_Capacity] = {};     // shown in the block (Get_AI_Name)
    char total_name[Name_Capacity] = {};  // handed to the running total (a second Get_AI_Name)
    // The file's own name, which tells the pilots apart (the running total's key); the text
    // shows it through Shown_Name.
    char file_name[Name_Capacity] = {};
    Flight_Record flight;
    Score_Terms terms;
};

// Scores the lander, stores its score and asks the pilot for its name twice (for the block,
// then for the running total), as the report does. Adds nothing to the running total.
Lander_Block Report_Lander(Lander_Entry& lander, const Orvane::Vector3& goal,
                           const Orvane::Vector3& start);

// The pieces of a map section (`file` null: nothing written). Write_Map_Report is the heading,
// a block per lander and the closing line; the closing flushes the file.
void Write_Map_Heading(std::FILE* file, int seed, bool completed);
void Write_Lander_Block(std::FILE* file, const Lander_Block& block);
void Write_Map_Closing(std::FILE* file);

// One pilot's row of the running total.
struct Running_Total_Entry {
    char file_name[Name_Capacity] = {};  // the key
    char ai_name[Name_Capacity] = {};    // the name given when the entry was created
    float total = 0.0f;
};

// The process-wide running total, in the order pilots were first reported.
std::vector<Running_Total_Entry>& Running_Total();
// Empties it (tests; a contest never clears it).
void Reset_Running_Total();

// Writes the section of a map (seed, landers in list order) to `file` (null: nothing written),
// scoring every lander, storing its score and adding it to the running total. `completed`
// false marks the map as skipped. Flushes the file.
void Write_Map_Report(std::FILE* file, int seed, const Orvane::Vector3& goal,
                      const Orvane::Vector3& start, std::vector<Lander_Entry>& landers,
                      bool completed);

// Adds the score to the entry of file_name, or appends a new entry (names cut to 255
// characters; a null name counts as empty).
void Add_To_Running_Total(const char* ai_name, const char* file_name, float score);

// Opens the contest's report file (Contest_Data().results, truncated). When it cannot be opened
// (a folder, no permission, no such folder) one line on stderr names it and the reason; the
// contest then runs and scores without a report.
void Open_Report(const char* path);
// Closes it; a failed final write is said as for the writes below.
void Close_Report();
// After each write to the contest's report: the first one that failed (disk full, I/O error)
// is said on stderr, naming the file and the reason, once per contest.
void Check_Report_Written();

// The running total section (unsorted), to `file` (null: nothing written); flushes it.
void Write_Running_Total(std::FILE* file);

}  // namespace Game_State
