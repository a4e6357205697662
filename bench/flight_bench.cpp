// The contest's hot paths: one simulation step with 1 and 8 landers in the caves of seeds 42,
// 7 and 264, through the line index and with the full scan of every component side by side;
// a floor probe that tests only the line each sensor ray is known to hit (recorded from a
// full-scan flight) plus the velocity update; the step on large line sets (the cave of seed
// 42 repeated side by side) to show what the number of lines costs; the sensors alone; and a
// whole cave generation. Each benchmark reports the heap allocations it made per iteration;
// a step must make none.
//
//   build/bench/quarn_bench --benchmark_filter='Step|Floor|Counter'
//
// "per_lander_step" is the time of one lander's share of a step (Run_Step time / landers).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "allocation_counter.h"

#include "contest/contest.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/scene/components.h"
#include "engine/scene/scene_manager.h"
#include "platform/counter.h"

namespace {

using namespace Game_State;
using Orvane::Collision_Line;
using Orvane::Collision_Line_Component;

// Holds its height: thrusts while falling (the pilot frame's vy is up).
void Hover_Tick(float, float, float, float, float vy, float, float, float, float*, float,
                bool* thrust, bool*, bool*) {
    *thrust = vy < 0.0f;
}

// A map as Start_Map leaves it: the cave of `seed` in the arena, `count` landers at the start,
// and `copies - 1` further copies of the cave's lines beside it (600 units apart).
struct Arena {
    Arena(int seed, int count, int copies = 1) {
        Contest& contest = Contest_Data();
        contest.arena_set = contest.arena_manager->Create_Scene_Set("not existy", "arena");
        contest.arena_set->active = contest.arena_set->visible = true;
        contest.hud_set = contest.hud_manager->Create_Scene_Set("not existy", "hud");
        contest.hud_set->active = contest.hud_set->visible = true;
        Generate_Terrain(seed);
        Add_Terrain_To_Arena(contest.arena_set);
        contest.goal_position = Terrain().goal_position;
        const std::vector<Collision_Line_Component*> cave = contest.arena_set->collision_components;
        for (int copy = 1; copy < copies; ++copy) {
            const float dx = 600.0f * static_cast<float>(copy % 8);
            const float dy = 600.0f * static_cast<float>(copy / 8);
            for (const Collision_Line_Component* component : cave) {
                auto* holder = new Orvane::GameObject;
                Collision_Line_Component* lines = Orvane::Get_Collision_Lines(holder, true);
                for (const Collision_Line& l : component->lines)
                    lines->Add_Line({l.x1 + dx, l.y1 + dy, 0.0f, l.x2 + dx, l.y2 + dy, 0.0f});
                holder->Add_To_Scene_Set(contest.arena_set);
            }
        }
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
        Prepare_Flight(contest);
    }
    ~Arena() {
        Remove_Terrain();
        Reset_Contest();
        Reset_Simulation();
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

void Time_Steps(benchmark::State& state, int landers) {
    Contest& contest = Contest_Data();
    const long before = Allocation_Count();
    long steps = 0;
    for (auto _ : state) {
        Run_Step(contest);
        if (++steps % 1000 == 0) Arena::Restart_Landers();  // keep every lander flying
    }
    state.counters["allocations/step"] = benchmark::Counter(
        static_cast<double>(Allocation_Count() - before) / static_cast<double>(steps));
    state.counters["per_lander_step"] = benchmark::Counter(
        landers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: seed, landers, and 0 for the index or 1 for the full scan.
void BM_Step(benchmark::State& state) {
    const int landers = static_cast<int>(state.range(1));
    Arena arena(static_cast<int>(state.range(0)), landers);
    Simulation().scan_all = state.range(2) != 0;
    state.SetLabel(state.range(2) ? "full scan" : "index");
    Time_Steps(state, landers);
}
BENCHMARK(BM_Step)->ArgsProduct({{42, 7, 264}, {1, 8}, {0, 1}});

// The floor: per lander-step only the crossing test of the line each ray hits (recorded from
// a full-scan flight of the same landers) and the velocity update.
void BM_Floor(benchmark::State& state) {
    const int landers = static_cast<int>(state.range(1));
    struct Probe {
        Collision_Line ray;
        Collision_Line line;
    };
    struct Lander_Step {
        std::vector<Probe> probes;
        float vx, vy;
    };
    std::vector<Lander_Step> recorded;
    {
        Arena arena(static_cast<int>(state.range(0)), landers);
        Simulation().scan_all = true;
        const auto& components = Contest_Data().arena_set->collision_components;
        for (int step = 0; step < 1000; ++step) {
            for (const Lander_Entry& lander : Contest_Data().landers) {
                if (lander.state != Flying) continue;
                Lander_Step one{{}, lander.velocity.x, lander.velocity.y};
                const Orvane::Vector3 p = lander.lander->position;
                for (const Orvane::Vector3& reach : Sensor_Directions) {
                    const Collision_Line ray{p.x, p.y, 0.0f, p.x + reach.x, p.y + reach.y, 0.0f};
                    const float nearest = Nearest_Crossing_Scan(components, ray, 10);
                    for (const Collision_Line_Component* component : components) {
                        bool found = false;
                        for (const Collision_Line& line : component->lines) {
                            float t = 0.0f;
                            if (Orvane::Segment_Crosses_Line(ray, line, &t) && t == nearest) {
                                one.probes.push_back({ray, line});
                                found = true;
                                break;
                            }
                        }
                        if (found) break;
                    }
                }
                recorded.push_back(one);
            }
            Run_Step(Contest_Data());
        }
    }
    std::size_t next = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < landers; ++i) {
            const Lander_Step& one = recorded[next];
            next = next + 1 == recorded.size() ? 0 : next + 1;
            float readings[Sensor_Count] = {};
            int k = 0;
            for (const Probe& probe : one.probes) {
                float t = 1.0f;
                Orvane::Segment_Crosses_Line(probe.ray, probe.line, &t);
                readings[k++] = t * Sensor_Scale;
            }
            const float vy = static_cast<float>(one.vy + Gravity_Per_Step);
            for (float reading : readings) sum += reading;
            sum += vy * Sim_Step_Float + one.vx * Sim_Step_Float;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel("floor");
    state.counters["per_lander_step"] = benchmark::Counter(
        landers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Floor)->ArgsProduct({{42, 7, 264}, {1, 8}});

// Arguments: copies of the cave of seed 42 (its lines times that), and index (0) or scan (1).
void BM_Step_Large(benchmark::State& state) {
    Arena arena(42, 8, static_cast<int>(state.range(0)));
    Simulation().scan_all = state.range(1) != 0;
    std::size_t lines = 0;
    for (const Collision_Line_Component* c : Contest_Data().arena_set->collision_components)
        lines += c->lines.size();
    state.counters["lines"] = static_cast<double>(lines);
    state.SetLabel(state.range(1) ? "full scan" : "index");
    Time_Steps(state, 8);
}
BENCHMARK(BM_Step_Large)->ArgsProduct({{1, 4, 16, 64}, {0, 1}});

void BM_Read_Sensors(benchmark::State& state) {
    Arena arena(7, 1);
    Simulation().scan_all = state.range(0) != 0;
    const Contest& contest = Contest_Data();
    const Lander_Entry& lander = contest.landers[0];
    float readings[Sensor_Count];
    for (auto _ : state) {
        Read_Sensors(contest, lander, readings);
        benchmark::DoNotOptimize(readings);
    }
    state.SetLabel(state.range(0) ? "full scan" : "index");
}
BENCHMARK(BM_Read_Sensors)->Arg(0)->Arg(1);

// The two counter readings that bracket every Tick.
void BM_Counter_Pair(benchmark::State& state) {
    std::int64_t t0 = 0, t1 = 0;
    for (auto _ : state) {
        Orvane::Read_Counter(&t0);
        Orvane::Read_Counter(&t1);
        benchmark::DoNotOptimize(t1 - t0);
    }
    state.SetLabel(Orvane::Platform::Default_Counter_Is_Time_Stamp() ? "time-stamp counter"
                                                                     : "monotonic clock");
}
BENCHMARK(BM_Counter_Pair);

// Building the line index of a map (once per map start), for the caves and the large sets.
void BM_Build_Index(benchmark::State& state) {
    Arena arena(static_cast<int>(state.range(0)), 1, static_cast<int>(state.range(1)));
    const Orvane::SceneSet* set = Contest_Data().arena_set;
    Flight_Index index;
    for (auto _ : state) {
        index.Build(set, Sensor_Directions, Sensor_Count, Sensor_Hits_Per_Component);
        benchmark::DoNotOptimize(index);
    }
    state.counters["bytes"] = static_cast<double>(index.Memory_Bytes());
    std::size_t lines = 0;
    for (const Collision_Line_Component* c : set->collision_components) lines += c->lines.size();
    state.counters["lines"] = static_cast<double>(lines);
}
// Arguments: seed and copies (the cave of seed 42 has 16 lines: 4, 16 and 64 copies make the
// sets of 64, 256 and 1,024 lines).
BENCHMARK(BM_Build_Index)
    ->Args({42, 1})
    ->Args({7, 1})
    ->Args({264, 1})
    ->Args({42, 4})
    ->Args({42, 16})
    ->Args({42, 64})
    ->Args({42, 128});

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
