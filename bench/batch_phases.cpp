// Where one map's time goes in a quarn_batch run with one worker: starting the flight's
// process, loading the pilot (library and Init), generating the cave (its flight index
// included; the index's own build is shown apart, timed on a second build of it), the
// harness's own step and the pilot's Tick, per pilot of the working directory, over the maps
// of a seed range. The last lines give the steps and Ticks of all pilots together (what an
// in-process run of these maps cannot go below) and this process's peak resident memory.
//
//   cd build/arena && ../bench/batch_phases [FIRST_SEED LAST_SEED]   (default 1 200)
//
// It flies each pilot alone through the contest's own functions, in this process, timing each
// phase with the monotonic clock; the Tick is timed by a stand-in that calls the pilot's own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/child_process.h"
#include "batch/flight.h"
#include "batch/pilot_table.h"
#include "contest/contest_state.h"
#include "contest/debug_drawing.h"
#include "contest/flight_index.h"
#include "contest/flight_media.h"
#include "contest/plugin_loader.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "media/bitmap_font.h"
#include "media/renderer.h"
#include "platform/backends.h"

namespace {

// The pilot's own Tick. A Tick is a plain function pointer with no context argument, so Timed_Tick
// has to find the real one in a global.
Quarn_AI::Tick_Function Pilot_Tick = nullptr;
// Time spent in Tick on the current map; main sets it to 0 before each flight.
long long Tick_Nanoseconds = 0;

void Timed_Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
                float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
                bool* rotate_right) {
    const long long start = Batch::Monotonic_Nanoseconds();
    Pilot_Tick(seconds, x, y, vx, vy, angle, goal_x, goal_y, sensors, fuel, thrust, rotate_left,
               rotate_right);
    Tick_Nanoseconds += Batch::Monotonic_Nanoseconds() - start;
}

struct Phases {
    double process = 0, load = 0, cave = 0, index = 0, step = 0, tick = 0, unload = 0;
    long long steps = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int first = argc > 2 ? std::atoi(argv[1]) : 1;
    const int last = argc > 2 ? std::atoi(argv[2]) : 200;
    Batch::Headless_Devices devices;
    Batch::Start_Headless_Devices(&devices);
    Orvane::Renderer& renderer = devices.renderer;
    Batch::Pilot_Table table;
    std::string error;
    if (!Batch::Build_Pilot_Table({}, &Batch::Probe_All_Here, &table, &error) ||
        table.taken.empty()) {
        std::fprintf(stderr, "batch_phases: no pilots here (%s)\n", error.c_str());
        return 1;
    }
    Game_State::Set_Up_Contest_Scene(&renderer);
    Game_State::Hold_Flight_Media();
    Game_State::Contest& contest = Game_State::Contest_Data();
    const std::vector<std::string> files = table.Files();

    std::printf("per map, mean over seeds %d..%d (milliseconds)\n", first, last);
    std::printf("%-14s %8s %8s %8s %8s %8s %8s %8s %8s\n", "pilot", "process", "load", "cave",
                "(index)", "step", "Tick", "unload", "steps");
    double steps_and_ticks = 0.0;
    Game_State::Flight_Index timed_index;
    for (std::size_t k = 0; k < files.size(); ++k) {
        Phases p;
        contest.lineup.files = {files[k]};
        contest.lineup.first_number = static_cast<std::uint32_t>(k);
        contest.lineup.contest_size = static_cast<std::uint32_t>(files.size());
        for (int seed = first; seed <= last; ++seed) {
            long long t = Batch::Monotonic_Nanoseconds();
            const pid_t child = fork();
            if (child == 0) _exit(0);
            int status = 0;
            waitpid(child, &status, 0);
            long long now = Batch::Monotonic_Nanoseconds();
            p.process += static_cast<double>(now - t);

            t = now;
            Game_State::Start_Cave(seed);
            now = Batch::Monotonic_Nanoseconds();
            p.cave += static_cast<double>(now - t);
            t = now;
            timed_index.Build(contest.arena_set, Game_State::Sensor_Directions,
                              Game_State::Sensor_Count, Game_State::Sensor_Hits_Per_Component);
            now = Batch::Monotonic_Nanoseconds();
            p.index += static_cast<double>(now - t);

            t = now;
            Game_State::Load_All_Plugins(contest, Game_State::HUD(),
                                         Game_State::Renderer_Of(contest));
            for (Game_State::Lander_Entry& lander : contest.landers)
                Game_State::Reset_Lander_To_Start(lander, Game_State::Terrain().lander_start);
            now = Batch::Monotonic_Nanoseconds();
            p.load += static_cast<double>(now - t);
            if (contest.landers.empty()) continue;
            Pilot_Tick = contest.landers[0].Tick;
            contest.landers[0].Tick = &Timed_Tick;

            Tick_Nanoseconds = 0;
            t = Batch::Monotonic_Nanoseconds();
            for (std::int64_t step = 0; step < 30000 && Game_State::Any_Lander_Flying(contest);
                 ++step) {
                Game_State::Fly_Frame(contest, Game_State::SIM_STEP);
                ++p.steps;
            }
            now = Batch::Monotonic_Nanoseconds();
            p.tick += static_cast<double>(Tick_Nanoseconds);
            p.step += static_cast<double>(now - t - Tick_Nanoseconds);

            t = now;
            Game_State::Unload_All_Plugins(contest);
            p.unload += static_cast<double>(Batch::Monotonic_Nanoseconds() - t);
        }
        const double maps = last - first + 1;
        const double ms = 1e-6 / maps;
        std::printf("%-14s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.0f\n", files[k].c_str(),
                    p.process * ms, p.load * ms, p.cave * ms, p.index * ms, p.step * ms,
                    p.tick * ms, p.unload * ms, static_cast<double>(p.steps) / maps);
        steps_and_ticks += (p.step + p.tick) * 1e-9;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("steps and Ticks of all pilots: %.3f s\n", steps_and_ticks);
    std::printf("peak resident memory: %ld KiB\n", usage.ru_maxrss);
    Game_State::Remove_Terrain();
    Game_State::Tear_Down_Contest_Scene();
    Game_State::Release_Flight_Media();
    return 0;
}
