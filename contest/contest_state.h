// The contest state: the program's only game state and the frame of the whole contest.
// Enter sets up the scene sets, the HUD, the map schedule, the first map and the report;
// Update reads the keys, advances the flight, shows the debug lines, ends maps and draws;
// Exit writes the running total and releases everything Enter created.
// The contest's data is process-wide (Contest_Data(), contest/contest.h).
#pragma once

#include "contest/contest.h"
#include "engine/state/game_state_base.h"

namespace Game_State {

struct Terrain_State;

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

// The renderer to draw and measure with: the contest's saved context, or the process's own
// renderer handle while none was given.
Orvane::Renderer& Renderer_Of(const Contest& contest);

// The current map's section of the report: its seed, the goal and the terrain's start
// position, scored and added to the running total (Write_Map_Report).
void Write_Current_Map_Report(Contest& contest, const Terrain_State& terrain, bool completed);

// The contest's scene as Enter sets it up for `context` (null: the renderer's process-wide
// state): the arena and HUD scene sets, the screen ratios, the camera callback and the HUD.
void Set_Up_Contest_Scene(Orvane::Renderer* context);
// Undoes Set_Up_Contest_Scene: HUD released, camera view reset, both sets destroyed, no
// context. Pilots and terrain must have left the sets before.
void Tear_Down_Contest_Scene();

// The cave of `seed` in the arena: debug drawing cleared, terrain generated and added to the
// arena set, the goal copied.
void Start_Cave(int seed);

// Puts the lander at `start` with every flight field at its value for a map's start: Flying,
// full tank, still, upright, "idle" restarted.
void Reset_Lander_To_Start(Lander_Entry& lander, const Orvane::Vector3& start);

// How a frame left the current map.
enum class Map_End { Going_On, Completed, Skipped };

// The flight part of a frame as Update runs it, without input and drawing: the simulation
// advanced by the frame time (limited to 0.5 s; a frame of exactly one SIM_STEP after a whole
// number of steps runs exactly one step) and the focused pilot's debug lines shown. Returns
// the limited frame time.
double Fly_Frame(Contest& contest, double frame_seconds);
// The end-of-map rule of a frame, after Fly_Frame: `skip` ends the map at once as skipped;
// otherwise, once no lander is Flying, the limited frame time runs the countdown down, and at
// 0 or below the map is over. Writes nothing: the caller reports the map and advances.
Map_End End_Of_Map(Contest& contest, double limited_seconds, bool skip);
// True while any lander of the contest's current map is Flying.
bool Any_Lander_Flying(const Contest& contest);

}  // namespace Game_State
