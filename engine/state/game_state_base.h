// A game state: the unit the program's game-state stack holds. Only the state on top is
// active: it receives the frame time once per frame. A state ends itself by raising
// `finished`, or hands over to another one by setting `next_state`; the stack carries out
// both at the start of its next Update.
#pragma once

namespace Orvane {

class Renderer;

class Game_State_Base {
public:
    virtual ~Game_State_Base();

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

}  // namespace Orvane
