// A step of the flight allocates nothing: every heap allocation is counted while a minute of
// frames flies three landers through a generated cave. The counting operator new lives in this
// program of its own, so the other contest tests keep the sanitizers' allocator checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "contest/contest.h"
#include "contest/contest_globals.h"
#include "contest/debug_drawing.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/scene/scene_manager.h"
#include "support/allocation_counter.h"
#include "support/scripted_pilots.h"

namespace {

using namespace Game_State;

using Test_Support::Homing_Tick;
using Test_Support::Hover_Tick;

// Thrusts and turns left all the time: burns its tank dry, so both branches of thrust fly.
void Spinning_Tick(float, float, float, float, float, float, float, float, float*, float,
                   bool* thrust, bool* rotate_left, bool*) {
    *thrust = true;
    *rotate_left = true;
}

class Step_Allocation_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Contest_Globals();
        Contest& contest = Contest_Data();
        contest.arena_set = contest.arena_manager->Create_Scene_Set("not existy", "arena");
        contest.arena_set->active = contest.arena_set->visible = true;
        contest.hud_set = contest.hud_manager->Create_Scene_Set("not existy", "hud");
        contest.hud_set->active = contest.hud_set->visible = true;
    }
    void TearDown() override { Reset_Contest_Globals(); }

    void Add_Lander(Quarn_AI::Tick_Function tick) {
        auto* sprite = new Orvane::Dynamic_Graphic_Object;
        sprite->player.Add_Animation("anims/ship_idle.ani", "idle");
        sprite->player.Add_Animation("anims/ship_fire.ani", "fire");
        sprite->player.Add_Animation("anims/ship_explode.ani", "explode");
        sprite->Add_To_Scene_Set(Contest_Data().arena_set);  // the set owns it
        sprite->position = Terrain().lander_start;
        sprite->player.Play("idle", true);
        Lander_Entry entry;
        entry.Tick = tick;
        entry.lander = sprite;
        Contest_Data().landers.push_back(entry);
    }
};

TEST_F(Step_Allocation_Test, The_Counter_Sees_Allocations) {
    Test_Support::Count_Allocations(true);
    Lander_Entry* volatile probe = new Lander_Entry;  // volatile: the allocation must happen
    Test_Support::Count_Allocations(false);
    delete probe;
    EXPECT_EQ(Test_Support::Allocations_Counted(), 1);
}

TEST_F(Step_Allocation_Test, A_Step_Allocates_Nothing) {
    Contest& contest = Contest_Data();
    Generate_Terrain(42);
    Add_Terrain_To_Arena(contest.arena_set);
    contest.goal_position = Terrain().goal_position;
    contest.landers.reserve(3);
    Add_Lander(Hover_Tick);
    Add_Lander(Homing_Tick);
    Add_Lander(Spinning_Tick);
    HUD();  // the process-wide HUD exists before any step in the program (the contest's Enter)
    Prepare_Flight(contest);  // as a map start does once its cave is in the arena

    Test_Support::Count_Allocations(true);
    for (int frame = 0; frame < 600; ++frame) Advance_Simulation(contest, 1.0 / 60.0);
    Test_Support::Count_Allocations(false);

    EXPECT_EQ(Test_Support::Allocations_Counted(), 0);
    EXPECT_GT(contest.landers[2].flight_time, 0.5);
}

}  // namespace
