/*
 * Sets up one contest scene without a visible display, replays each file in it in turn, and tears
 * the scene down at the end. A file that fails is counted and the loop goes on, so one run reports
 * on the whole list. The contest state is shared by all the replays.
 */
#include "batch/verify.h"

#include <cstdio>

#include "batch/batch_run.h"
#include "contest/contest_state.h"
#include "contest/flight_media.h"
#include "contest/plugin_loader.h"
#include "contest/terrain.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/backends.h"
#include "replay/replay_flight.h"
#include "replay/replay_format.h"

namespace Batch {

int Run_Verify(const std::vector<std::string>& files) {
    // The flights run on the null back ends, as a batch run's do.
    Orvane::Platform::Backends backends = Orvane::Platform::Create_Backends();
    // Nothing is drawn: textures need their sides only, so no image is decoded.
    backends.graphics->Keep_No_Pixels();
    Orvane::Platform::Install_Services(backends.As_Services());
    // The services and this window come from backends, which is declared before the renderer and
    // so is destroyed after it.
    backends.window->Create("Quarn Lander", 100, 100, 1280, 800);
    Orvane::Renderer renderer;
    renderer.Start_Up(backends.window.get(), 1280, 800, false);
    Game_State::Set_Up_Contest_Scene(&renderer);
    // Every replay's map loads the same animations and textures: read once for all of them.
    Game_State::Hold_Flight_Media();
    Game_State::Contest& contest = Game_State::Contest_Data();

    int failed = 0;
    for (const std::string& file : files) {
        Replay::Replay_File replay;
        std::string error;
        if (!Replay::Read_Replay_File(file, &replay, &error)) {
            std::fprintf(stderr, "quarn_batch verify: %s\n", error.c_str());
            ++failed;
            continue;
        }
        const Replay::Verify_Result result = Replay::Verify_Replay(contest, replay);
        // Notes are printed for files that pass as well and do not make a file fail.
        for (const std::string& note : result.notes)
            std::fprintf(stderr, "quarn_batch verify: %s: %s\n", file.c_str(), note.c_str());
        if (!result.ok) {
            for (const std::string& problem : result.problems)
                std::fprintf(stderr, "quarn_batch verify: %s: %s\n", file.c_str(), problem.c_str());
            // Counts files, not problems: a replay with three problems adds one.
            ++failed;
            continue;
        }
        std::printf("%s: verified, map %u (seed %d), %zu landers, %u steps\n", file.c_str(),
                    replay.map_index, replay.seed, replay.landers.size(), replay.map_steps);
    }
    std::fflush(stdout);

    // The scene was set up with the renderer's address, so it is torn down before the renderer
    // shuts down.
    Game_State::Unload_All_Plugins(Game_State::Contest_Data());
    Game_State::Remove_Terrain();
    Game_State::Release_Flight_Media();
    Game_State::Tear_Down_Contest_Scene();
    renderer.Shut_Down();
    Orvane::Textures().Release_All();
    // An empty list of files gives Status_Done.
    return failed == 0 ? Status_Done : Status_Failed;
}

}  // namespace Batch
