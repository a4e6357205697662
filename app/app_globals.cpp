/*
 * Bundles references to the program layer's state; resets happen in place, so they stay valid.
 */
#include "app/app_globals.h"

#include "contest/contest_globals.h"

namespace Orvane {

App_Layer App_Globals() { return {Game_States(), App_Window_Globals()}; }

void Reset_App_Globals() {
    Game_States().Reset();
    Reset_App_Window_State();
    Game_State::Reset_Contest_Globals();
}

}  // namespace Orvane
