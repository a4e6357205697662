// The contest layer's process-wide state in one place. Each object stays defined in its own
// module; Contest_Globals() reaches all of them, and Reset_Contest_Globals() puts the contest
// and every layer below it back as at program start. The contest's entry points (the contest
// state's Enter, Update and Exit, the camera callback, the pilots' drawing callbacks) fetch
// what they need here or through the module accessors and pass it down.
#pragma once

#include <vector>

#include "contest/contest.h"
#include "contest/contest_camera.h"
#include "contest/debug_drawing.h"
#include "contest/report.h"
#include "contest/simulation.h"
#include "contest/terrain.h"

namespace Game_State {

struct Contest_Layer {
    Contest& contest;
    Terrain_State& terrain;
    Simulation_State& simulation;
    Camera_State& camera;
    HUD_Objects& hud;
    std::vector<Running_Total_Entry>& running_total;
};

Contest_Layer Contest_Globals();

// In this order: every pilot unloaded, the terrain and the HUD out of the scene sets, the
// report file closed, contest data (and with it both managers' sets), camera, running total
// and step accumulator as at start, the harness's stored callbacks cleared, then
// Orvane::Reset_Engine_Globals().
void Reset_Contest_Globals();

}  // namespace Game_State
