#include "app/main_loop.h"

#include "app/app_window.h"
#include "app/game_state.h"
#include "platform/counter.h"
#include "platform/termination.h"

namespace Orvane {

std::int64_t Run_Main_Loop(App_Window& window, Game_State_Manager& states, Renderer* context,
                           std::int64_t first_reading, const Frame_Pacing* pacing) {
    const bool paced =
        pacing != nullptr && pacing->seconds_until_due != nullptr && pacing->sleep != nullptr;
    std::int64_t previous = first_reading;
    std::int64_t frames = 0;
    bool running = true;
    while (running) {
        if (window.Is_Quit_Requested()) running = false;
        if (Platform::Termination_Signal() != 0) running = false;  // SIGTERM or SIGINT

        // The frame time covers the whole previous iteration, message handling included. A
        // failed reading repeats the previous one (a frame of 0 s).
        std::int64_t now = previous;
        Read_Counter(&now);
        const double seconds = Seconds_Between(now, previous);
        previous = now;

        if (!states.Update(seconds, context)) running = false;
        window.Pump_One_Message();
        ++frames;

        if (paced && running) {
            std::int64_t end = now;
            Read_Counter(&end);
            const double left = pacing->seconds_until_due() - Seconds_Between(end, now);
            if (left > 0.0) pacing->sleep(left);
        }
    }
    return frames;
}

}  // namespace Orvane
