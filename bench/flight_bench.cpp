// The contest's hot paths: one simulation step with eight landers in a cave (sensors, pilot
// calls, contacts against every collision component, both scene updates), the sensors alone,
// and a whole cave generation. Each benchmark reports the heap allocations it made per
// iteration; a step must make none.
#include <benchmark/benchmark.h>

#include "allocation_counter.h"

#include "contest/contest.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/scene/scene_manager.h"

namespace {

using namespace Game_State;

// Holds its height: thrusts while falling (the pilot frame's vy is up).
void Hover_Tick(float, float, float, float, float vy, float, float, float, float*, float,
                bool* thrust, bool*, bool*) {
    *thrust = vy < 0.0f;
}

// A map as Start_Map leaves it: the cave of `seed` in the arena, `count` landers at the start.
struct Arena {
    Arena(int seed, int count) {
        Contest& contest = Contest_Data();
        contest.arena_set = contest.arena_manager->Create_Scene_Set("not existy", "arena");
        contest.arena_set->active = contest.arena_set->visible = true;
        contest.hud_set = contest.hud_manager->Create_Scene_Set("not existy", "hud");
        contest.hud_set->active = contest.hud_set->visible = true;
        Generate_Terrain(seed);
        Add_Terrain_To_Arena(contest.arena_set);
        contest.goal_position = Terrain().goal_position;
        for (int i = 0; i < count; ++i) {
            auto* sprite = new Orvane::Dynamic_Graphic_Object;
            sprite->player.Add_Animation("anims/ship_idle.ani", "idle");
            sprite->player.Add_Animation("anims/ship_fire.ani", "fire");
            sprite->player.Add_Animation("anims/ship_explode.ani", "explode");
            sprite->Add_To_Scene_Set(contest.arena_set);
            Lander_Entry entry;
            entry.Tick = Hover_Tick;
            entry.lander = sprite;
            contest.landers.push_back(entry);
        }
        Restart_Landers();
    }
    ~Arena() {
        Remove_Terrain();
        Reset_Contest();
    }
    static void Restart_Landers() {
        for (Lander_Entry& lander : Contest_Data().landers) {
            lander.lander->position = Terrain().lander_start;
            lander.state = Flying;
            lander.fuel = 100.0;
            lander.velocity = {0.0f, 0.0f, 0.0f};
            lander.angle = 0.0;
            lander.calm_time = 0.0;
        }
    }
};

void BM_Run_Step(benchmark::State& state) {
    Arena arena(7, static_cast<int>(state.range(0)));
    const long before = Allocation_Count();
    long steps = 0;
    for (auto _ : state) {
        Run_Step();
        if (++steps % 1000 == 0) Arena::Restart_Landers();  // keep every lander flying
    }
    state.counters["allocations/step"] = benchmark::Counter(
        static_cast<double>(Allocation_Count() - before) / static_cast<double>(steps));
    state.SetItemsProcessed(steps * state.range(0));
}
BENCHMARK(BM_Run_Step)->Arg(1)->Arg(8);

void BM_Read_Sensors(benchmark::State& state) {
    Arena arena(7, 1);
    const Lander_Entry& lander = Contest_Data().landers[0];
    float readings[Sensor_Count];
    for (auto _ : state) {
        Read_Sensors(lander, readings);
        benchmark::DoNotOptimize(readings);
    }
}
BENCHMARK(BM_Read_Sensors);

void BM_Generate_Terrain(benchmark::State& state) {
    int seed = 0;
    const long before = Allocation_Count();
    for (auto _ : state) Generate_Terrain(seed++);
    state.counters["allocations/map"] = benchmark::Counter(
        static_cast<double>(Allocation_Count() - before) / static_cast<double>(seed));
    Remove_Terrain();
}
BENCHMARK(BM_Generate_Terrain);

}  // namespace

BENCHMARK_MAIN();
