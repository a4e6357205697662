// The game-state stack (the states themselves: engine/state/game_state_base.h). Only the
// state on top is active. The stack owns the states it holds and deletes every state that
// leaves it, right after its Exit.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/state/game_state_base.h"

namespace Orvane {

class Renderer;

class Game_State_Manager {
public:
    // Enters `state` with the context, then puts it on top; the stack owns it from now on.
    // A null state is ignored.
    void Push_Initial(Game_State_Base* state, Renderer* context);
    // Exits and deletes finished states and carries out replacements (entering the new state
    // with the context), from the top down, then updates the top state. False when the stack
    // is (or became) empty; true when a state was updated.
    bool Update(double seconds, Renderer* context);

    // Inspection, for tests.
    bool Is_Empty() const { return states_.empty(); }
    std::size_t Depth() const { return states_.size(); }
    Game_State_Base* Top() const { return states_.empty() ? nullptr : states_.back(); }
    // Deletes the states still held, without Exit (tests; the program leaves them in place).
    void Reset();

private:
    std::vector<Game_State_Base*> states_;  // last = top; never holds null
};

// The process-wide stack. It is never destroyed, so states left on it when the program ends
// stay reachable rather than half torn down.
Game_State_Manager& Game_States();

}  // namespace Orvane
