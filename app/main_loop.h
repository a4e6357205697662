// The main loop: once per frame, on the program's one thread, read the quit flag, measure the
// frame time with the performance counter, update the game-state stack with the renderer as the
// context, and handle at most one window message. With a picture it never sleeps and sets no
// frame-rate cap: presentation sets the pace. Without one (the headless program) it is paced:
// after each frame it sleeps until the next simulation step is due.
#pragma once

#include <cstdint>

namespace Orvane {

class App_Window;
class Game_State_Manager;
class Renderer;

// How an unpresented loop waits: after each frame it asks how long after that frame's counter
// reading the next step is due, and sleeps for what is left of it.
struct Frame_Pacing {
    double (*seconds_until_due)() = nullptr;
    void (*sleep)(double seconds) = nullptr;
};

// Runs frames until the quit flag was seen at the top of a frame (that frame still runs to its
// end) or the stack reports itself empty. The first frame's time is measured from
// `first_reading`, the counter reading taken at the end of start-up. With a pacing (both
// functions set) every frame ends with a wait. Returns the frames run.
std::int64_t Run_Main_Loop(App_Window& window, Game_State_Manager& states, Renderer* context,
                           std::int64_t first_reading, const Frame_Pacing* pacing = nullptr);

}  // namespace Orvane
