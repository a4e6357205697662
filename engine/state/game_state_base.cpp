#include "engine/state/game_state_base.h"

namespace Orvane {

// Out of line, so the class's virtual table is emitted once, here.
Game_State_Base::~Game_State_Base() = default;

}  // namespace Orvane
