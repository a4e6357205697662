// The contest state: the program's only game state and the frame of the whole contest.
// Enter sets up the scene sets, the HUD, the map schedule, the first map and the report;
// Update reads the keys, advances the flight, shows the debug lines, ends maps and draws;
// Exit writes the running total and releases everything Enter created.
// The contest's data is process-wide (Contest_Data(), contest/contest.h).
#pragma once

#include "app/game_state.h"
#include "contest/contest.h"

namespace Game_State {

class Test_Brain_State : public Orvane::Game_State_Base {
public:
    void Enter(Orvane::Renderer* context) override;
    void Update(double seconds) override;
    void Exit() override;

    // The current map: debug drawing cleared, cave generated into the arena, goal copied,
    // pilots reloaded, landers at the start with full tanks, countdown 3 s.
    void Start_Map();
    // Next map, or `finished` after the last one.
    void Advance_Map();
};

constexpr double Map_End_Delay = 3.0;  // seconds of frame time after the last lander stopped

// Reads the schedule from a map list (missing file or no line: one random map); the random
// generator is reseeded with the calendar time first. At most 256 seeds; further lines are
// ignored.
void Read_Map_Schedule(const char* path, Map_Schedule* schedule);

// Moves the focus to the next lander: the previous one loses the callbacks, the next one
// (wrapping to 0) gets the name label and the two callbacks. Nothing without landers.
void Focus_Next_Lander();

}  // namespace Game_State
