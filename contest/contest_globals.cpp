/*
 * Gathers references to the contest modules' own process-wide objects, and resets the layers from
 * the outermost inwards, so that scene objects leave their sets before the contest data and the
 * engine state beneath them are reset.
 */
#include "contest/contest_globals.h"

#include <cstdio>

#include "contest/plugin_loader.h"
#include "engine/state/engine_globals.h"

namespace Game_State {

Contest_Layer Contest_Globals() {
    return {Contest_Data(), Terrain(), Simulation(), Camera_Data(), HUD(), Running_Total()};
}

void Reset_Contest_Globals() {
    Contest& contest = Contest_Data();
    // Objects the scene sets must not delete leave them first.
    Unload_All_Plugins(contest);
    Reset_Terrain();
    Release_HUD(HUD());
    // fclose must not receive a null pointer, and no report may be open.
    if (contest.results) std::fclose(contest.results);
    contest.results = nullptr;
    Reset_Contest();
    Reset_Camera_State();
    Reset_Running_Total();
    Reset_Simulation();
    Reset_Unload_Checks();
    Quarn_AI::Set_Callback_Functions(nullptr, nullptr);
    Orvane::Reset_Engine_Globals();
}

}  // namespace Game_State
