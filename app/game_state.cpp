/*
 * Runs a stack of heap-allocated states. A state asks for its own end or replacement through
 * finished and next_state, and the next Update call acts on that before updating anything.
 */
#include "app/game_state.h"

namespace Orvane {

void Game_State_Manager::Push_Initial(Game_State_Base* state, Renderer* context) {
    if (!state) return;
    state->Enter(context);
    states_.push_back(state);
}

bool Game_State_Manager::Update(double seconds, Renderer* context) {
    for (;;) {
        if (states_.empty()) return false;
        Game_State_Base* top = states_.back();
        // finished wins over next_state when both are set.
        if (top->finished) {
            top->Exit();
            states_.pop_back();
            delete top;
            continue;
        }
        // next is read before the delete, since next_state lives in the state being destroyed.
        if (Game_State_Base* next = top->next_state) {
            top->Exit();
            states_.pop_back();
            delete top;
            states_.push_back(next);
            next->Enter(context);
            continue;
        }
        top->Update(seconds);
        return true;
    }
}

void Game_State_Manager::Reset() {
    while (!states_.empty()) {
        delete states_.back();
        states_.pop_back();
    }
}

Game_State_Manager& Game_States() {
    static Game_State_Manager* const manager = new Game_State_Manager;
    return *manager;
}

}  // namespace Orvane
