// quarn_replay FILE, or quarn_replay --seed N DIR: plays a replay written by quarn_batch in a
// window, without loading any pilot: the file, or the replay of seed N among a batch run's
// replay directory DIR. The picture is the contest's (cave, landers, HUD, camera), with a
// time bar on top, and starts with the flight marks on (trails, contact marks, readout).
// Media and config.txt are read from the program's own directory (the run directory).
// Exit status: 0; 1 when the file cannot be read, is no replay, or comes from another build;
// 2 for a usage error; 5 when the graphics device cannot be created.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
    "       quarn_replay --seed N DIR\n"
    "Plays a replay written by quarn_batch --replays: FILE, or the replay of seed N in the\n"
    "replay directory DIR (the earliest map of that seed).\n"
    "Keys: P pause, . one step, - / + speed x1/4..x16, Home / End first / last step,\n"
    "      Left / Right one second back / on, Space next lander, C follow / overview,\n"
    "      X / V or the mouse wheel zoom, T trails, contact marks and readout on / off,\n"
    "      Escape quit.\n"
    "The readout and marks: the focused lander's speed (pilot frame, y up), fuel, angle and\n"
    "state (a crash with its speed and heading), its hardest contact, and LEFT THE CAVE\n"
    "once it is outside the cave's rock; a trail per lander; red x the crash, green x the\n"
    "landing, yellow x a touch it flew on from, a square in the lander's colour its\n"
    "hardest single contact.\n";

// The seed of "--seed N" or "--seed=N": a whole 32-bit number and nothing else.
bool Read_Seed(const char* text, std::int32_t* seed) {
    if (!*text || *text == ' ' || *text == '\t') return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *seed = static_cast<std::int32_t>(value);
    return true;
}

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
    // FILE, or --seed N DIR (also --seed=N DIR).
    std::string file;
    if (argc == 2 && argv[1][0] != '-') {
        file = argv[1];
    } else {
        const bool joined = argc == 3 && std::strncmp(argv[1], "--seed=", 7) == 0;
        const bool apart = argc == 4 && std::strcmp(argv[1], "--seed") == 0;
        std::int32_t seed = 0;
        if (!(joined || apart) || !Read_Seed(joined ? argv[1] + 7 : argv[2], &seed)) {
            std::fputs(Usage, stderr);
            return 2;
        }
        const std::string dir = argv[argc - 1];
        std::vector<std::string> found;
        std::string error;
        if (!Replay::Find_Replays_Of_Seed(dir, seed, &found, &error)) {
            std::fprintf(stderr, "quarn_replay: %s\n", error.c_str());
            return 1;
        }
        file = found[0];
        if (found.size() > 1)
            std::fprintf(stderr, "quarn_replay: seed %d was flown %zu times; playing %s\n",
                         static_cast<int>(seed), found.size(), file.c_str());
    }
    Replay::Replay_File replay;
    std::string error;
    if (!Replay::Read_Replay_File(file, &replay, &error)) {
        std::fprintf(stderr, "quarn_replay: %s\n", error.c_str());
        return 1;
    }
    if (replay.build_id != Replay::Harness_Build_Id()) {
        std::fprintf(stderr, "quarn_replay: %s: recorded by harness build %s; this is build %s\n",
                     file.c_str(), replay.build_id.c_str(), Replay::Harness_Build_Id());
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
    window.Create("Quarn Lander replay", config.x, config.y, config.width, config.height);

    Renderer renderer;
    renderer.Start_Up(window.Handle(), config.width, config.height, false);
    Input_Start_Up(window.Handle());
    Sound_Start_Up(window.Handle());
    Load_Font("fonts/candara");

    auto* viewer = new Replay::Replay_Viewer(std::move(replay));
    viewer->Show_Flight_Marks(true);
    Game_States().Push_Initial(viewer, &renderer);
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
