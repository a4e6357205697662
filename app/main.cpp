// The program: reads the configuration, opens the window, starts the renderer, input and
// sound, loads the font, runs the contest state on the game-state stack until the stack is
// empty or the window is closed, and shuts everything down in the reverse order. Without
// arguments it runs the contest of the working directory; the options (app/app_options.h)
// choose other maps, fewer pilots or another run directory, and are read before any device
// is started (so --help and a bad argument need no display). It returns 0; bad arguments or
// pilots end it with status 2, a graphics device that cannot be created with status 5, and
// SIGTERM or SIGINT with 128 + the signal number (the maps finished so far stay reported).
// Which back ends it runs on (SDL or null) is decided by what it is linked with.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/app_options.h"
#include "app/app_window.h"
#include "app/contest_choice.h"
#include "app/game_state.h"
#include "app/main_loop.h"
#include "contest/contest.h"
#include "contest/contest_state.h"
#include "contest/simulation.h"
#include "engine/scene/scene_manager.h"
#include "media/animation.h"
#include "media/bitmap_font.h"
#include "media/input.h"
#include "media/renderer.h"
#include "media/sound.h"
#include "media/texture_manager.h"
#include "platform/backends.h"
#include "platform/counter.h"
#include "platform/random.h"
#include "platform/termination.h"

int main(int argc, char** argv) {
    using namespace Orvane;

    App_Options options;
    const bool chosen = argc > 1;
    if (chosen) {
        std::string error;
        const std::vector<std::string> arguments(argv, argv + argc);
        if (!Parse_App_Options(arguments, &options, &error)) {
            std::fprintf(stderr, "quarn_lander: %s\n", error.c_str());
            return 2;
        }
        if (options.help) {
            std::fputs(App_Usage_Text(), stdout);
            return 0;
        }
        if (!Prepare_Contest_Choice(&options, Game_State::Contest_Data(), &error)) {
            std::fprintf(stderr, "quarn_lander: %s\n", error.c_str());
            return 2;
        }
    }

    // The devices outlive everything that uses them: they go last, after main's own objects.
    Platform::Backends backends = Platform::Create_Backends();
    Platform::Install_Services(backends.As_Services());
    Platform::Install_Termination_Handlers();

    const App_Config config = Read_Config(Config_File);
    char title[Title_Capacity];
    Load_Title(title);

    App_Window window;
    window.Create(title, config.x, config.y, config.width, config.height);

    Renderer renderer;
    renderer.Start_Up(window.Handle(), config.width, config.height, false);
    Platform::Random().Seed(static_cast<std::uint32_t>(std::time(nullptr)));
    Input_Start_Up(window.Handle());
    Sound_Start_Up(window.Handle());
    Load_Font("fonts/candara");

    // Where nobody sees the picture nothing is drawn, and the loop sleeps until the next
    // step is due instead of presenting frames as fast as it can.
    Game_State::Contest_Data().draws_picture = backends.shows_picture;
    const Frame_Pacing pacing{Game_State::Seconds_Until_Next_Step, Platform::Sleep_Seconds};

    Game_State::Test_Brain_State* contest_state =
        chosen ? new Chosen_Maps_State(options) : new Game_State::Test_Brain_State();
    Game_States().Push_Initial(contest_state, &renderer);
    std::int64_t first_reading = 0;
    Read_Counter(&first_reading);
    Run_Main_Loop(window, Game_States(), &renderer, first_reading,
                  backends.shows_picture ? nullptr : &pacing);

    // States still on the stack (the window was closed) are neither exited nor deleted.
    Destroy_All_Scene_Managers();
    Sound_Shut_Down();
    Input_Shut_Down();
    renderer.Shut_Down();
    // A contest ended by the window or a signal was not exited and still holds its animations.
    Animations().Reset();
    Textures().Release_All();
    if (const int signal = Platform::Termination_Signal())
        return Platform::Termination_Status(signal);
    return 0;
}
