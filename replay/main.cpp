// quarn_replay FILE: plays a replay written by quarn_batch in a window, without loading any
// pilot. The picture is the contest's (cave, landers, HUD, camera), with a time bar on top.
// Media and config.txt are read from the program's own directory (the run directory).
// Exit status: 0; 1 when the file cannot be read, is no replay, or comes from another build;
// 2 for a usage error; 5 when the graphics device cannot be created.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_config.h"
#include "app/app_window.h"
#include "app/game_state.h"
#include "app/main_loop.h"
#include "engine/scene/scene_manager.h"
#include "media/bitmap_font.h"
#include "media/input.h"
#include "media/renderer.h"
#include "media/sound.h"
#include "media/texture_manager.h"
#include "platform/backends.h"
#include "platform/counter.h"
#include "replay/build_id.h"
#include "replay/replay_format.h"
#include "replay/replay_viewer.h"

namespace {

const char Usage[] =
    "usage: quarn_replay FILE\n"
    "Plays a replay written by quarn_batch --replays.\n"
    "Keys: P pause, . one step, - / + speed x1/4..x16, Home / End first / last step,\n"
    "      Left / Right one second back / on, Space next lander, C follow / overview,\n"
    "      X / V or the mouse wheel zoom, Escape quit.\n";

// The directory of the running program, or "" when it cannot be found.
std::string Program_Directory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash) return std::string();
    *slash = '\0';
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Orvane;

    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(Usage, stderr);
        return 2;
    }
    Replay::Replay_File replay;
    std::string error;
    if (!Replay::Read_Replay_File(argv[1], &replay, &error)) {
        std::fprintf(stderr, "quarn_replay: %s\n", error.c_str());
        return 1;
    }
    if (replay.build_id != Replay::Harness_Build_Id()) {
        std::fprintf(stderr, "quarn_replay: %s: recorded by harness build %s; this is build %s\n",
                     argv[1], replay.build_id.c_str(), Replay::Harness_Build_Id());
        return 1;
    }
    const std::string home = Program_Directory();
    if (!home.empty() && chdir(home.c_str()) != 0) {
        std::fprintf(stderr, "quarn_replay: cannot enter %s\n", home.c_str());
        return 1;
    }

    // The devices outlive everything that uses them: they go last, after main's own objects.
    Platform::Backends backends = Platform::Create_Backends();
    Platform::Install_Services(backends.As_Services());

    const App_Config config = Read_Config(Config_File);
    App_Window window;
    window.Create("Quarn Lander replay", 100, 100, config.width, config.height);

    Renderer renderer;
    renderer.Start_Up(window.Handle(), config.width, config.height, false);
    Input_Start_Up(window.Handle());
    Sound_Start_Up(window.Handle());
    Load_Font("fonts/candara");

    Game_States().Push_Initial(new Replay::Replay_Viewer(std::move(replay)), &renderer);
    std::int64_t first_reading = 0;
    Read_Counter(&first_reading);
    Run_Main_Loop(window, Game_States(), &renderer, first_reading);

    // A state still on the stack (the window was closed) is neither exited nor deleted.
    Destroy_All_Scene_Managers();
    Sound_Shut_Down();
    Input_Shut_Down();
    renderer.Shut_Down();
    Textures().Release_All();
    return 0;
}
