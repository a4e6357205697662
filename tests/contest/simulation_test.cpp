// The fixed-step flight, driven by in-process test pilots (plain functions set as an entry's
// Tick) against hand-built collision lines: frame-time limit and backlog, the pilot's view,
// thrust, fuel, rotation, calm, contacts (crash, landing, bounce, several components),
// sensors, timing, animation tags and a pinned scripted flight (that a step allocates nothing:
// alloc/step_allocation_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contest/contest.h"
#include "contest/contest_globals.h"
#include "contest/contest_state.h"
#include "contest/debug_drawing.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/scene/components.h"
#include "engine/scene/scene_manager.h"
#include "media/animation.h"
#include "media/texture_manager.h"
#include "platform/counter.h"
#include "support/scripted_counter.h"
#include "support/scripted_pilots.h"

namespace {

using namespace Game_State;
using Orvane::Collision_Line;
using Orvane::Vector3;

// --- Test pilots --------------------------------------------------------------------------

// What the scripted pilot does and what it saw. Reset by the fixture.
struct Pilot_Script {
    bool thrust = false;
    bool rotate_left = false;
    bool rotate_right = false;
    unsigned char thrust_byte = 0;   // when not 0, written into the thrust flag as a raw byte
    std::int64_t counter_ticks = 0;  // the scripted counter moves on this much inside Tick

    int calls = 0;
    std::vector<float> xs_seen;  // x argument of every call, in call order
    float seconds = 0, x = 0, y = 0, vx = 0, vy = 0, angle = 0, goal_x = 0, goal_y = 0, fuel = 0;
    float sensors[Sensor_Count] = {};
    bool flags_on_entry = true;  // any flag true when Tick was entered
};
Pilot_Script script;

Test_Support::Scripted_Counter counter;  // microseconds

void Scripted_Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
                   float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
                   bool* rotate_right) {
    ++script.calls;
    script.xs_seen.push_back(x);
    script.seconds = seconds;
    script.x = x;
    script.y = y;
    script.vx = vx;
    script.vy = vy;
    script.angle = angle;
    script.goal_x = goal_x;
    script.goal_y = goal_y;
    script.fuel = fuel;
    std::memcpy(script.sensors, sensors, sizeof script.sensors);
    script.flags_on_entry = *thrust || *rotate_left || *rotate_right;
    *thrust = script.thrust;
    *rotate_left = script.rotate_left;
    *rotate_right = script.rotate_right;
    if (script.thrust_byte) std::memcpy(thrust, &script.thrust_byte, 1);
    counter.now += script.counter_ticks;
}

using Test_Support::Homing_Tick;
using Test_Support::Hover_Tick;
using Test_Support::Idle_Tick;

// --- Fixture ------------------------------------------------------------------------------

struct Update_Counter : Orvane::GameObject {
    void Update(float seconds) override {
        ++updates;
        last_seconds = seconds;
    }
    int updates = 0;
    float last_seconds = 0.0f;
};

class Simulation_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_All();
        script = Pilot_Script{};
        counter.now = 0;
        Orvane::Platform::Install_Counter(&counter);
        Contest& contest = Contest_Data();
        contest.arena_set = contest.arena_manager->Create_Scene_Set("not existy", "arena");
        contest.arena_set->active = contest.arena_set->visible = true;
        contest.hud_set = contest.hud_manager->Create_Scene_Set("not existy", "hud");
        contest.hud_set->active = contest.hud_set->visible = true;
        contest.goal_position = {310.0f, 319.0f, 0.0f};
        contest.landers.reserve(16);  // tests keep references to the entries they add
    }
    void TearDown() override { Reset_All(); }
    // The landers leave the sets, then the sets are destroyed with the walls below in them.
    static void Reset_All() { Reset_Contest_Globals(); }

    // A lander as a map start leaves it, flown by `tick`.
    Lander_Entry& Add_Lander(float x, float y, Quarn_AI::Tick_Function tick = Scripted_Tick) {
        auto* sprite = new Orvane::Dynamic_Graphic_Object;
        sprite->player.Add_Animation("anims/ship_idle.ani", "idle");
        sprite->player.Add_Animation("anims/ship_fire.ani", "fire");
        sprite->player.Add_Animation("anims/ship_explode.ani", "explode");
        sprite->Add_To_Scene_Set(Contest_Data().arena_set);  // the set owns it
        sprite->position = {x, y, 0.0f};
        sprite->player.Play("idle", true);
        Lander_Entry entry;
        entry.Tick = tick;
        entry.lander = sprite;
        Contest_Data().landers.push_back(entry);
        return Contest_Data().landers.back();
    }

    // One object holding these lines as its collision component, in the arena set.
    void Add_Lines(std::vector<Collision_Line> lines) {
        auto* holder = new Orvane::GameObject;
        Orvane::Collision_Line_Component* component = Orvane::Get_Collision_Lines(holder, true);
        for (const Collision_Line& line : lines) component->Add_Line(line);
        holder->Add_To_Scene_Set(Contest_Data().arena_set);
    }
    static Collision_Line Line(float x1, float y1, float x2, float y2) {
        return Collision_Line{x1, y1, 0.0f, x2, y2, 0.0f};
    }

    static std::string Playing(const Lander_Entry& lander) {
        const Orvane::Animation_Player& player = lander.lander->player;
        for (const Orvane::Animation_Set_Entry& entry : player.set)
            if (entry.animation == player.animation) return entry.tag;
        return "";
    }
};

// Velocity that gravity turns into `wanted` in the step (vy + g, stored as float).
float Before_Gravity(float wanted) { return static_cast<float>(wanted - Gravity_Per_Step); }

// --- Frames and steps ---------------------------------------------------------------------

TEST_F(Simulation_Test, Frame_Time_Is_Limited_And_Feeds_Whole_Steps) {
    auto* steps = new Update_Counter;
    steps->Add_To_Scene_Set(Contest_Data().hud_set);

    struct Case {
        const char* name;
        double backlog;  // accumulator before the frames
        std::vector<double> frames;
        double limited_last;  // Advance_Simulation's result for the last frame
        int steps;
    };
    const Case cases[] = {
        {"a long frame counts as 0.5 s", 0.0, {0.75}, 0.5, 50},
        {"exactly 0.5 s stays", 0.0, {0.5}, 0.5, 50},
        {"a short frame runs nothing", 0.0, {0.005}, 0.005, 0},
        {"two short frames run one step", 0.0, {0.005, 0.005}, 0.005, 1},
        {"a backlog above 10 s loses 10 s", 9.9, {0.5}, 0.5, 40},
        {"a backlog of exactly 10 s is kept", 10.0, {0.0}, 0.0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset_Simulation();
        Simulation().step_accumulator = c.backlog;
        steps->updates = 0;
        double limited = -1.0;
        for (double frame : c.frames) limited = Advance_Simulation(Contest_Data(), frame);
        EXPECT_EQ(limited, c.limited_last);
        EXPECT_EQ(steps->updates, c.steps);
        EXPECT_GE(Simulation().step_accumulator, 0.0);
        EXPECT_LT(Simulation().step_accumulator, SIM_STEP);
    }
    EXPECT_EQ(steps->last_seconds, 0.01f);
}

TEST_F(Simulation_Test,
       A_Step_Clears_Debug_Drawing_Flies_Flying_Landers_In_Order_And_Updates_Both_Sets) {
    auto* arena_updates = new Update_Counter;
    arena_updates->Add_To_Scene_Set(Contest_Data().arena_set);
    auto* hud_updates = new Update_Counter;
    hud_updates->Add_To_Scene_Set(Contest_Data().hud_set);
    Add_Lander(10.0f, 100.0f);
    Add_Lander(20.0f, 100.0f).state = Crashed;
    Add_Lander(30.0f, 100.0f).state = Landed;
    Add_Lander(40.0f, 100.0f);
    HUD().World_Debug_Lines.count = 6;
    HUD().Screen_Debug_Texts.count = 0;

    Run_Step(Contest_Data());

    EXPECT_EQ(HUD().World_Debug_Lines.count, 0);
    EXPECT_EQ(script.xs_seen, (std::vector<float>{10.0f, 40.0f}));
    EXPECT_EQ(arena_updates->updates, 1);
    EXPECT_EQ(hud_updates->updates, 1);
    EXPECT_EQ(arena_updates->last_seconds, 0.01f);
    const std::vector<Lander_Entry>& landers = Contest_Data().landers;
    EXPECT_EQ(landers[0].flight_time, SIM_STEP);
    EXPECT_EQ(landers[1].flight_time, 0.0);  // skipped: nothing of it changes
    EXPECT_EQ(landers[1].velocity.y, 0.0f);
    EXPECT_EQ(landers[2].lander->position.y, 100.0f);
}

TEST_F(Simulation_Test, The_Pilot_Sees_Its_Own_Frame_And_Cleared_Flags) {
    Lander_Entry& lander = Add_Lander(100.0f, 200.0f);
    lander.velocity = {3.0f, -4.0f, 0.0f};
    lander.angle = 0.5;
    lander.fuel = 50.0;
    lander.thrust = lander.rotate_left = lander.rotate_right = true;  // left from a last step

    Run_Step(Contest_Data());

    EXPECT_EQ(script.seconds, 0.01f);
    EXPECT_EQ(script.x, 100.0f);
    EXPECT_EQ(script.y, 300.0f);
    EXPECT_EQ(script.vx, 3.0f);
    EXPECT_EQ(script.vy, 4.0f);
    EXPECT_EQ(script.angle, -0.5f);
    EXPECT_EQ(script.goal_x, 310.0f);
    EXPECT_EQ(script.goal_y, 181.0f);
    EXPECT_EQ(script.fuel, 0.5f);
    EXPECT_FALSE(script.flags_on_entry);
    for (float reading : script.sensors) EXPECT_EQ(reading, 100.0f);
}

// --- Thrust, fuel, rotation, calm ----------------------------------------------------------

TEST_F(Simulation_Test, Thrust_From_Rest_Rises_With_A_Tiny_Leftward_Push) {
    Lander_Entry& lander = Add_Lander(100.0f, 200.0f);
    script.thrust = true;
    Run_Step(Contest_Data());
    // vy = 0.0163f - (float)(sin(1.570795) x 0.0815); vx = -(float)(cos(1.570795) x 0.0815).
    EXPECT_EQ(lander.velocity.y, -0.06520000100135803f);
    EXPECT_EQ(lander.velocity.x, -1.0813378281682162e-07f);
    EXPECT_EQ(lander.fuel, 100.0 - 0.025);
    EXPECT_EQ(lander.calm_time, 0.0);
    EXPECT_EQ(lander.lander->position.y, 200.0f + -0.06520000100135803f * 0.01f);
    EXPECT_EQ(lander.lander->position.x, 100.0f + -1.0813378281682162e-07f * 0.01f);
    EXPECT_EQ(Playing(lander), "fire");
    EXPECT_TRUE(lander.thrust_shown);

    script.thrust = false;
    Run_Step(Contest_Data());
    EXPECT_EQ(Playing(lander), "idle");
    EXPECT_FALSE(lander.thrust_shown);
    EXPECT_EQ(lander.flight_time, SIM_STEP + SIM_STEP);
}

TEST_F(Simulation_Test, Thrust_Needs_Fuel_Above_Zero) {
    struct Case {
        double fuel;
        bool thrusts;
        double fuel_after;
    };
    const Case cases[] = {
        {0.0, false, 0.0},
        {0.01, true, 0.01 - 0.025},
        {-0.015, false, -0.015},
        {0.025, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fuel " + std::to_string(c.fuel));
        Contest_Data().landers.clear();
        Lander_Entry& lander = Add_Lander(100.0f, 200.0f);
        lander.fuel = c.fuel;
        lander.calm_time = 1.0;
        script.thrust = true;
        Run_Step(Contest_Data());
        EXPECT_EQ(lander.fuel, c.fuel_after);
        EXPECT_EQ(lander.thrust, c.thrusts);
        EXPECT_EQ(lander.velocity.y, c.thrusts ? -0.06520000100135803f : 0.016300000250339508f);
        EXPECT_EQ(lander.calm_time, c.thrusts ? 0.0 : 1.0 + SIM_STEP);
        EXPECT_EQ(Playing(lander), c.thrusts ? "fire" : "idle");
    }
}

TEST_F(Simulation_Test, Any_Nonzero_Flag_Byte_Is_True_And_Stored_As_A_Proper_Bool) {
    Lander_Entry& lander = Add_Lander(100.0f, 200.0f);
    script.thrust_byte = 0x80;
    Run_Step(Contest_Data());
    unsigned char stored = 0;
    std::memcpy(&stored, &lander.thrust, 1);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(lander.fuel, 100.0 - 0.025);
    EXPECT_EQ(Playing(lander), "fire");
}

TEST_F(Simulation_Test, Turning_Changes_The_Angle_By_One_Step_And_Both_Flags_Cancel) {
    struct Case {
        bool left, right;
        double angle;
    };
    const Case cases[] = {
        {true, false, -0.031415899297799914},
        {false, true, 0.031415899297799914},
        {true, true, 0.0},
    };
    for (const Case& c : cases) {
        Contest_Data().landers.clear();
        Lander_Entry& lander = Add_Lander(100.0f, 200.0f);
        script.rotate_left = c.left;
        script.rotate_right = c.right;
        Run_Step(Contest_Data());
        EXPECT_EQ(lander.angle, c.angle);
        EXPECT_TRUE(lander.lander->has_rotation);
        EXPECT_EQ(lander.lander->rotation.z, static_cast<float>(c.angle));
    }
    // A positive world angle turns the push toward +x.
    Contest_Data().landers.clear();
    Lander_Entry& tilted = Add_Lander(100.0f, 200.0f);
    tilted.angle = 0.5;
    script = Pilot_Script{};
    script.thrust = true;
    Run_Step(Contest_Data());
    EXPECT_GT(tilted.velocity.x, 0.03f);
}

TEST_F(Simulation_Test, Calm_Time_Resets_On_Thrust_Or_A_Component_Above_2) {
    struct Case {
        const char* name;
        Vector3 velocity;  // before the step's gravity
        double calm_after;
    };
    const Case cases[] = {
        {"slow", {1.0f, 0.5f, 0.0f}, 1.0 + SIM_STEP},
        {"vx exactly 2", {2.0f, 0.0f, 0.0f}, 1.0 + SIM_STEP},
        {"vx above 2", {-2.01f, 0.0f, 0.0f}, 0.0},
        {"vy reaches above 2 by gravity", {0.0f, 1.99f, 0.0f}, 0.0},
        {"vy exactly 2 after gravity", {0.0f, Before_Gravity(2.0f), 0.0f}, 1.0 + SIM_STEP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Contest_Data().landers.clear();
        Lander_Entry& lander = Add_Lander(100.0f, 200.0f);
        lander.velocity = c.velocity;
        lander.calm_time = 1.0;
        Run_Step(Contest_Data());
        EXPECT_EQ(lander.calm_time, c.calm_after);
    }
}

// --- Contacts -----------------------------------------------------------------------------

TEST_F(Simulation_Test, Contacts_Crash_Land_Or_Bounce) {
    const Collision_Line wall = Line(100.05f, 0.0f, 100.05f, 300.0f);  // normal +x
    const Collision_Line floor = Line(0.0f, 100.0f, 300.0f, 100.0f);   // normal up
    const Collision_Line ceiling = Line(300.0f, 90.0f, 0.0f, 90.0f);   // normal down
    struct Case {
        const char* name;
        Collision_Line line;
        Vector3 start;
        Vector3 velocity;  // before gravity
        double calm_time;  // before the step
        std::int32_t state;
        float impact;
    };
    const double just_3 = 3.0 - SIM_STEP;  // plus one step is exactly 3.0
    ASSERT_EQ(just_3 + SIM_STEP, 3.0);
    const Case cases[] = {
        {"exactly 10.0 crashes",
         wall,
         {100.0f, 50.0f, 0.0f},
         {10.0f, Before_Gravity(0.0f), 0.0f},
         0.0,
         Crashed,
         10.0f},
        {"9.99 bounces",
         wall,
         {100.0f, 50.0f, 0.0f},
         {9.99f, Before_Gravity(0.0f), 0.0f},
         0.0,
         Flying,
         9.99f},
        {"a fast floor contact cannot land: calm was reset",
         floor,
         {150.0f, 99.95f, 0.0f},
         {0.0f, Before_Gravity(9.99f), 0.0f},
         50.0,
         Flying,
         9.99f},
        {"a calm floor contact after more than 3 s lands",
         floor,
         {150.0f, 99.999f, 0.0f},
         {0.0f, Before_Gravity(0.5f), 0.0f},
         3.5,
         Landed,
         0.5f},
        {"calm of exactly 3.0 still bounces",
         floor,
         {150.0f, 99.999f, 0.0f},
         {0.0f, Before_Gravity(0.5f), 0.0f},
         just_3,
         Flying,
         0.5f},
        {"a wall never lands",
         wall,
         {100.045f, 50.0f, 0.0f},
         {1.0f, Before_Gravity(0.0f), 0.0f},
         50.0,
         Flying,
         1.0f},
        {"a ceiling never lands",
         ceiling,
         {150.0f, 90.005f, 0.0f},
         {0.0f, Before_Gravity(-1.0f), 0.0f},
         50.0,
         Flying,
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset_All();
        SetUp();
        Add_Lines({c.line});
        Lander_Entry& lander = Add_Lander(c.start.x, c.start.y);
        lander.velocity = c.velocity;
        lander.calm_time = c.calm_time;
        const Vector3 before = lander.velocity;
        Run_Step(Contest_Data());

        EXPECT_EQ(lander.state, c.state);
        EXPECT_FLOAT_EQ(static_cast<float>(lander.impact_speed_total), c.impact);
        const Vector3& at = lander.lander->position;
        if (c.state == Flying) {
            // Stays where the step began; the velocity is a quarter, mirrored about the line.
            EXPECT_EQ(at.x, c.start.x);
            EXPECT_EQ(at.y, c.start.y);
            EXPECT_EQ(Playing(lander), "idle");
        } else {
            EXPECT_EQ(at.z, 0.0f);
            EXPECT_NEAR(at.x, c.line.x1 == c.line.x2 ? c.line.x1 : c.start.x, 1e-4);
            EXPECT_NEAR(at.y, c.line.y1 == c.line.y2 ? c.line.y1 : c.start.y, 1e-4);
            EXPECT_EQ(Playing(lander), c.state == Crashed ? "explode" : "idle");
        }
        const float vx = before.x, vy = static_cast<float>(before.y + Gravity_Per_Step);
        const bool vertical = c.line.x1 == c.line.x2;
        EXPECT_NEAR(lander.velocity.x, vertical ? -0.25f * vx : 0.25f * vx, 1e-4);
        EXPECT_NEAR(lander.velocity.y, vertical ? 0.25f * vy : -0.25f * vy, 1e-4);
        EXPECT_EQ(lander.velocity.z, 0.0f);

        // Why the flight ended: its one contact, in the pilot's frame (y up), and the landing.
        const Contact_Record& hardest = lander.hardest_contact;
        ASSERT_TRUE(hardest.happened);
        EXPECT_EQ(hardest.time, SIM_STEP);
        EXPECT_FLOAT_EQ(hardest.speed, c.impact);
        EXPECT_NEAR(hardest.x, vertical ? c.line.x1 : c.start.x, 1e-3);
        EXPECT_NEAR(hardest.y, 500.0f - (vertical ? c.start.y : c.line.y1), 1e-3);
        const float heading = vertical ? 0.0f : vy > 0.0f ? -90.0f : 90.0f;  // right, down, up
        EXPECT_NEAR(hardest.heading, heading, 0.5f) << "moving " << vx << ", " << vy;
        EXPECT_EQ(lander.crash_contact.happened, c.state == Crashed);
        if (c.state == Crashed) {
            EXPECT_EQ(lander.crash_contact.speed, hardest.speed);
        }
        EXPECT_EQ(lander.landing_time, c.state == Landed ? SIM_STEP : -1.0);
    }
}

TEST_F(Simulation_Test, Each_Component_Touched_In_A_Step_Adds_Its_Contact) {
    // Two components with a floor at the same height: both are touched by the same segment.
    Add_Lines({Line(0.0f, 100.0f, 300.0f, 100.0f)});
    Add_Lines({Line(0.0f, 100.0f, 300.0f, 100.0f)});
    // One component with two floors crossed: one contact for it.
    Add_Lines({Line(0.0f, 100.02f, 300.0f, 100.02f), Line(0.0f, 100.03f, 300.0f, 100.03f)});
    Lander_Entry& lander = Add_Lander(150.0f, 99.95f);
    lander.velocity = {0.0f, Before_Gravity(12.0f), 0.0f};
    lander.calm_time = 50.0;
    Run_Step(Contest_Data());

    // First contact at 12: a crash. The later ones test the velocity the first bounce left,
    // a quarter of it (3): no crash, no landing (calm was reset), the state stays.
    EXPECT_EQ(lander.state, Crashed);
    EXPECT_NEAR(lander.impact_speed_total, 12.0 + 3.0 + 3.0, 1e-3);
    EXPECT_NEAR(lander.lander->position.y, 100.0f, 1e-4);
    EXPECT_EQ(Playing(lander), "explode");
    // Every bounce mirrors the same whole displacement.
    EXPECT_NEAR(lander.velocity.y, -3.0f, 1e-3);
    // The hardest contact and the crash are the first one, at 12, not the step's total.
    EXPECT_NEAR(lander.hardest_contact.speed, 12.0f, 1e-3);
    EXPECT_EQ(lander.crash_contact.speed, lander.hardest_contact.speed);
    EXPECT_NEAR(lander.crash_contact.heading, -90.0f, 1e-3);
}

TEST_F(Simulation_Test, A_Map_Start_Forgets_The_Last_Flights_Contacts) {
    Add_Lines({Line(0.0f, 100.0f, 300.0f, 100.0f)});
    Lander_Entry& lander = Add_Lander(150.0f, 99.95f);
    lander.velocity = {0.0f, Before_Gravity(12.0f), 0.0f};
    Run_Step(Contest_Data());
    ASSERT_TRUE(lander.crash_contact.happened);
    lander.landing_time = 4.0;
    Reset_Lander_To_Start(lander, {150.0f, 50.0f, 0.0f});
    EXPECT_FALSE(lander.crash_contact.happened);
    EXPECT_FALSE(lander.hardest_contact.happened);
    EXPECT_EQ(lander.landing_time, -1.0);
}

TEST_F(Simulation_Test, Without_Contact_The_Lander_Moves_By_Velocity_Times_Step) {
    Add_Lines({Line(0.0f, 300.0f, 300.0f, 300.0f)});
    Lander_Entry& lander = Add_Lander(100.0f, 200.0f);
    lander.velocity = {1.5f, -0.75f, 0.0f};
    Run_Step(Contest_Data());
    const float vy = static_cast<float>(-0.75f + Gravity_Per_Step);
    EXPECT_EQ(lander.velocity.y, vy);
    EXPECT_EQ(lander.lander->position.x, 100.0f + 1.5f * 0.01f);
    EXPECT_EQ(lander.lander->position.y, 200.0f + vy * 0.01f);
    EXPECT_EQ(lander.impact_speed_total, 0.0);
    EXPECT_EQ(lander.state, Flying);
}

TEST_F(Simulation_Test, A_Crashed_Lander_Keeps_Exploding_And_Is_No_Longer_Flown) {
    Add_Lines({Line(0.0f, 100.0f, 300.0f, 100.0f)});
    Lander_Entry& lander = Add_Lander(150.0f, 99.95f);
    lander.velocity = {0.0f, Before_Gravity(20.0f), 0.0f};
    script.thrust = true;
    Run_Step(Contest_Data());
    ASSERT_EQ(lander.state, Crashed);
    EXPECT_FALSE(lander.thrust_shown);  // not updated in the step that ended the flight
    EXPECT_EQ(Playing(lander), "explode");

    const Lander_Entry snapshot = lander;
    for (int i = 0; i < 10; ++i) Run_Step(Contest_Data());
    EXPECT_EQ(script.calls, 1);
    EXPECT_EQ(lander.flight_time, snapshot.flight_time);
    EXPECT_EQ(lander.fuel, snapshot.fuel);
    EXPECT_EQ(lander.lander->position.y, snapshot.lander->position.y);
    EXPECT_EQ(Playing(lander), "explode");
}

TEST_F(Simulation_Test, A_Lander_Dropped_On_The_Pad_Bounces_Until_Calm_Then_Lands_On_It) {
    Generate_Terrain(42);
    Add_Terrain_To_Arena(Contest_Data().arena_set);
    Lander_Entry& lander = Add_Lander(310.0f, 316.0f, Idle_Tick);
    int steps = 0;
    while (lander.state == Flying && steps < 2000) {
        Run_Step(Contest_Data());
        ++steps;
    }
    EXPECT_EQ(lander.state, Landed);
    EXPECT_GT(lander.flight_time, 3.0);
    EXPECT_EQ(lander.lander->position.x, 310.0f);
    EXPECT_NEAR(lander.lander->position.y, 319.0f, 1e-3);
    EXPECT_GT(lander.impact_speed_total, 0.0);
    EXPECT_LT(lander.impact_speed_total, 10.0);
}

// --- Sensors ------------------------------------------------------------------------------

TEST_F(Simulation_Test, Sensors_Read_The_Nearest_Line_Within_Reach) {
    Lander_Entry& lander = Add_Lander(100.0f, 70.0f);
    float readings[Sensor_Count];

    // Nothing within reach: 100 everywhere.
    Read_Sensors(Contest_Data(), lander, readings);
    for (float reading : readings) EXPECT_EQ(reading, 100.0f);

    // A floor 30 below (drawn right to left: lines are seen from either side), and a farther
    // one in another component.
    Add_Lines({Line(0.0f, 150.0f, 300.0f, 150.0f)});
    Add_Lines({Line(300.0f, 100.0f, 0.0f, 100.0f)});
    Read_Sensors(Contest_Data(), lander, readings);
    EXPECT_FLOAT_EQ(readings[6], 30.0f);
    // The diagonal rays are 70.71038 units down: slightly more than the distance.
    EXPECT_FLOAT_EQ(readings[5], 100.0f * 30.0f / 70.71038055419922f);
    EXPECT_FLOAT_EQ(readings[7], 100.0f * 30.0f / 70.71038055419922f);
    for (int k : {0, 1, 2, 3, 4}) EXPECT_EQ(readings[k], 100.0f) << "sensor " << k;

    // A line just beyond the diagonal reach (70.71038 down) is not seen.
    Contest_Data().landers.clear();
    Lander_Entry& high = Add_Lander(100.0f, 29.2f);
    Read_Sensors(Contest_Data(), high, readings);
    EXPECT_EQ(readings[5], 100.0f);
    EXPECT_FLOAT_EQ(readings[6], 70.8f);
}

TEST_F(Simulation_Test, A_Sensor_Takes_At_Most_Ten_Crossings_From_One_Component) {
    // Twelve floors under the lander; the two nearest are the 11th and 12th in line order.
    std::vector<Collision_Line> floors;
    for (int k = 0; k < 10; ++k) {
        const float y = 100.0f + 90.0f - 5.0f * k;  // 90, 85, ... 45 below
        floors.push_back(Line(0.0f, y, 300.0f, y));
    }
    floors.push_back(Line(0.0f, 120.0f, 300.0f, 120.0f));
    floors.push_back(Line(0.0f, 110.0f, 300.0f, 110.0f));
    Add_Lines(floors);
    Lander_Entry& lander = Add_Lander(150.0f, 100.0f);
    float readings[Sensor_Count];
    Read_Sensors(Contest_Data(), lander, readings);
    EXPECT_FLOAT_EQ(readings[6], 45.0f);

    // The same two lines in a component of their own are seen.
    Add_Lines({Line(0.0f, 110.0f, 300.0f, 110.0f)});
    Read_Sensors(Contest_Data(), lander, readings);
    EXPECT_FLOAT_EQ(readings[6], 10.0f);
}

// --- Timing -------------------------------------------------------------------------------

TEST_F(Simulation_Test, Only_The_Tick_Call_Is_Timed_And_The_Longest_Is_Kept) {
    Lander_Entry& lander = Add_Lander(100.0f, 200.0f);
    for (std::int64_t ticks : {40, 250, 100, 0}) {
        script.counter_ticks = ticks;
        Run_Step(Contest_Data());
    }
    EXPECT_EQ(lander.longest_tick, 250);
    // A counter that runs backwards during a call never raises it.
    script.counter_ticks = -1000;
    Run_Step(Contest_Data());
    EXPECT_EQ(lander.longest_tick, 250);
}

// --- Whole flights ------------------------------------------------------------------------

// Hash of every lander's flight state, bit for bit.
std::uint64_t Flight_Hash() {
    std::uint64_t hash = 1469598103934665603ull;
    auto add = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    for (const Lander_Entry& lander : Contest_Data().landers) {
        add(&lander.state, sizeof lander.state);
        add(&lander.lander->position, sizeof lander.lander->position);
        add(&lander.velocity, sizeof lander.velocity);
        add(&lander.angle, sizeof lander.angle);
        add(&lander.fuel, sizeof lander.fuel);
        add(&lander.flight_time, sizeof lander.flight_time);
        add(&lander.calm_time, sizeof lander.calm_time);
        add(&lander.impact_speed_total, sizeof lander.impact_speed_total);
    }
    return hash;
}

TEST_F(Simulation_Test, A_Scripted_Flight_Is_The_Reviewed_Flight) {
    Generate_Terrain(42);
    Add_Terrain_To_Arena(Contest_Data().arena_set);
    Contest_Data().goal_position = Terrain().goal_position;
    const Vector3 start = Terrain().lander_start;
    Lander_Entry& idle = Add_Lander(start.x, start.y, Idle_Tick);
    Lander_Entry& hover = Add_Lander(start.x, start.y, Hover_Tick);
    Lander_Entry& homing = Add_Lander(start.x, start.y, Homing_Tick);
    for (int frame = 0; frame < 1200; ++frame)
        Advance_Simulation(Contest_Data(), 0.025);  // 30 s, 3000 steps

    std::string flights;
    char line[400];
    for (const Lander_Entry* lander : {&idle, &hover, &homing}) {
        std::snprintf(line, sizeof line,
                      "state %d at (%.9g, %.9g) v (%.9g, %.9g) angle %.17g fuel %.17g time "
                      "%.17g impact %.17g longest %lld\n",
                      lander->state, lander->lander->position.x, lander->lander->position.y,
                      lander->velocity.x, lander->velocity.y, lander->angle, lander->fuel,
                      lander->flight_time, lander->impact_speed_total,
                      static_cast<long long>(lander->longest_tick));
        flights += line;
    }
    // Reviewed: the idle lander falls onto the floor of the start cell and, after its bounces
    // have calmed, lands there after 7 s; the hover pilot wants 25 m below it in a cave 20 m
    // high, so it thrusts every step (75 fuel in 30 s) and keeps bumping the ceiling; the
    // homing pilot has crossed to the goal cell and is still flying.
    EXPECT_EQ(idle.state, Landed);
    EXPECT_NEAR(hover.fuel, 100.0 - 3000 * 0.025, 1e-9);
    EXPECT_EQ(homing.state, Flying);
    EXPECT_EQ(Flight_Hash(), 9451215184351469759ull) << flights;
}

// Flights stepped with the readings carried from step to step end every step exactly where
// Step_Lander's flights do, and the readings carried are the sensors' at the new position; so
// do flights handed each step's flags (here the ones Step_Lander's pilot chose), which call no
// pilot (theirs has no Tick).
TEST_F(Simulation_Test, Carried_Readings_Fly_As_Step_Lander_And_Match_The_Sensors) {
    Generate_Terrain(42);
    Add_Terrain_To_Arena(Contest_Data().arena_set);
    Contest_Data().goal_position = Terrain().goal_position;
    const Vector3 start = Terrain().lander_start;
    Flight_Index index;
    index.Build(Contest_Data().arena_set, Sensor_Directions, Sensor_Count,
                Sensor_Hits_Per_Component);
    for (Quarn_AI::Tick_Function tick : {Idle_Tick, Hover_Tick, Homing_Tick}) {
        Lander_Entry& plain = Add_Lander(start.x, start.y, tick);
        Lander_Entry& carried = Add_Lander(start.x, start.y, tick);
        Lander_Entry& given = Add_Lander(start.x, start.y, nullptr);
        float readings[Sensor_Count];
        Read_Sensors(index, carried, readings);
        float given_readings[Sensor_Count];
        Read_Sensors(index, given, given_readings);
        int step = 0;
        for (; step < 6000 && plain.state == Flying; ++step) {
            Step_Lander(Contest_Data(), plain);
            Step_Lander_Carrying_Readings(Contest_Data(), index, carried, readings);
            Step_Flags flags;
            flags.thrust = plain.thrust;  // false also when the pilot wanted it on an empty tank
            flags.rotate_left = plain.rotate_left;
            flags.rotate_right = plain.rotate_right;
            Step_Lander_With_Flags(Contest_Data(), index, given, given_readings, flags);
            for (const Lander_Entry* other : {&carried, &given}) {
                const Vector3 p = plain.lander->position, q = other->lander->position;
                ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << "step " << step;
                ASSERT_EQ(std::memcmp(&plain.velocity, &other->velocity, sizeof plain.velocity), 0);
                ASSERT_EQ(std::memcmp(&plain.angle, &other->angle, sizeof plain.angle), 0);
                ASSERT_EQ(std::memcmp(&plain.fuel, &other->fuel, sizeof plain.fuel), 0);
                ASSERT_EQ(std::memcmp(&plain.calm_time, &other->calm_time, sizeof plain.calm_time),
                          0);
                ASSERT_EQ(std::memcmp(&plain.impact_speed_total, &other->impact_speed_total,
                                      sizeof plain.impact_speed_total),
                          0);
                ASSERT_EQ(plain.state, other->state);
                ASSERT_EQ(plain.thrust, other->thrust);
            }
            float fresh[Sensor_Count];
            Read_Sensors(Contest_Data(), carried, fresh);
            ASSERT_EQ(std::memcmp(fresh, readings, sizeof fresh), 0) << "step " << step;
            ASSERT_EQ(std::memcmp(fresh, given_readings, sizeof fresh), 0) << "step " << step;
        }
        EXPECT_GT(step, 100);
        EXPECT_EQ(given.longest_tick, 0);
    }
}

}  // namespace
