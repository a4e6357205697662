// The program layer's process-wide state in one place. Each object stays defined in its own
// module; App_Globals() reaches all of them, and Reset_App_Globals() puts the program and every
// layer below it back as at program start.
#pragma once

#include "app/app_window.h"
#include "app/game_state.h"

namespace Orvane {

struct App_Layer {
    Game_State_Manager& game_states;
    App_Window_State& window;
};

App_Layer App_Globals();

// In this order: the states still on the stack deleted (without Exit), the window data as at
// start, then Game_State::Reset_Contest_Globals().
void Reset_App_Globals();

}  // namespace Orvane
