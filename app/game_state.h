// The game-state stack. Only the state on top is active: it receives the frame time once per
// frame. A state ends itself by raising `finished`, or hands over to another one by setting
// `next_state`; the stack carries out both at the start of its next Update. The stack owns the
// states it holds and deletes every state that leaves it, right after its Exit.
#pragma once

#include <vector>

namespace Orvane {

class Renderer;

class Game_State_Base {
public:
    virtual ~Game_State_Base() = default;

    // Once, when the state becomes the top of the stack.
    virtual void Enter(Renderer* context) = 0;
    // Once per frame while the state is on top and neither finished nor replaced.
    virtual void Update(double seconds) = 0;
    // Once, just before the stack removes and deletes the state: release everything here.
    virtual void Exit() = 0;

    // When not null, the state that is to replace this one: a fresh object, not on the stack,
    // owned by the stack from the replacement on (and never deleted by it when `finished` wins).
    Game_State_Base* next_state = nullptr;
    bool finished = false;  // asks to be removed; takes precedence over next_state
};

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
