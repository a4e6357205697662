// A whole map from cave to report: the cave of seed 42, five scripted pilots flown for 60 s of
// 0.05-s frames, then the map's section byte for byte. The pilots cover the paths that decide
// a score: a touch-down on the pad, a crash beside the goal (collision floor, yet both
// bonuses), a lander that burns its whole tank upside down on the pad and then lands (its
// fuel ends just below 0: "0%" and no fuel bonus), and two that fall from the start with a
// slowest Tick of exactly 250 ms and of 250.001 ms. The expected text and values were worked
// out separately from this code, by a model of the cave, flight and scoring rules that rounds
// every single-precision step explicitly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "contest/contest.h"
#include "contest/contest_globals.h"
#include "contest/report.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/scene/scene_manager.h"
#include "media/animation.h"
#include "media/texture_manager.h"
#include "platform/counter.h"
#include "support/scripted_counter.h"

namespace {

using namespace Game_State;

// Microsecond ticks that move only when a pilot says so.
Test_Support::Scripted_Counter counter;
int calls[5];

// Turns clockwise until upside down, then fires into the ground below.
void Flip_Tick(float, float, float, float, float, float angle, float, float, float*, float,
               bool* thrust, bool*, bool* rotate_right) {
    *rotate_right = angle > -3.1f;
    *thrust = angle <= -3.1f;
}
void Idle_Tick(float, float, float, float, float, float, float, float, float*, float, bool*, bool*,
               bool*) {}
// Idle; its sixth call takes Ticks microseconds.
template <int K, std::int64_t Ticks>
void Slow_Tick(float, float, float, float, float, float, float, float, float*, float, bool*, bool*,
               bool*) {
    if (calls[K]++ == 5) counter.now += Ticks;
}

const char* Drop() { return "Drop"; }
const char* Smash() { return "Smash"; }
const char* Flip() { return "Flip"; }
const char* Exact() { return "Exact"; }
const char* Late() { return "Late"; }

class Review_Map_Report_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_All();
        counter.now = 0;
        for (int& n : calls) n = 0;
        Orvane::Platform::Install_Counter(&counter);
        Contest& contest = Contest_Data();
        contest.arena_set = contest.arena_manager->Create_Scene_Set("not existy", "arena");
        contest.arena_set->active = contest.arena_set->visible = true;
        contest.hud_set = contest.hud_manager->Create_Scene_Set("not existy", "hud");
        contest.hud_set->active = contest.hud_set->visible = true;
        contest.landers.reserve(8);
    }
    void TearDown() override { Reset_All(); }
    static void Reset_All() { Reset_Contest_Globals(); }

    void Add_Lander(const char* file_name, Quarn_AI::Get_AI_Name_Function name,
                    Quarn_AI::Tick_Function tick, Orvane::Vector3 at) {
        auto* sprite = new Orvane::Dynamic_Graphic_Object;
        sprite->Add_To_Scene_Set(Contest_Data().arena_set);  // the set owns it
        sprite->position = at;
        Lander_Entry entry;
        std::snprintf(entry.file_name, sizeof entry.file_name, "%s", file_name);
        entry.Get_AI_Name = name;
        entry.Tick = tick;
        entry.lander = sprite;
        Contest_Data().landers.push_back(entry);
    }
};

TEST_F(Review_Map_Report_Test, Seed_42_With_Five_Pilots_Is_The_Independently_Worked_Section) {
    Generate_Terrain(42);
    Contest& contest = Contest_Data();
    Add_Terrain_To_Arena(contest.arena_set);
    contest.goal_position = Terrain().goal_position;
    const Orvane::Vector3 start = Terrain().lander_start;

    Add_Lander("drop.so", Drop, Idle_Tick, {310.0f, 318.5f, 0.0f});
    Add_Lander("smash.so", Smash, Flip_Tick, {309.0f, 302.0f, 0.0f});
    Add_Lander("flip.so", Flip, Flip_Tick, {310.0f, 318.5f, 0.0f});
    Add_Lander("exact.so", Exact, Slow_Tick<3, 250000>, start);
    Add_Lander("late.so", Late, Slow_Tick<4, 250001>, start);
    for (int frame = 0; frame < 1200; ++frame) Advance_Simulation(Game_State::Contest_Data(), 0.05);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Write_Map_Report(file, 42, contest.goal_position, start, contest.landers, true);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(file);

    EXPECT_EQ(text,
              "-----------------------------------------------------------\n"
              "MAP: 42\n"
              "-----------------------------------------------------------\n"
              "Lander:\tDrop (drop.so)\n"
              "\n"
              "\tDistance to Goal:\t0.00m\t100%\t(100.00)\n"
              "\tTime Taken:\t\t3.01s\t\t(-1.50)\n"
              "\tCollisions/Landing:\t3.96m/s \t(-3.96)\n"
              "\tLongest Update Time:\t0.000ms\t\n"
              "\tBONUS! Landed Within 3m:\t\t(50)\n"
              "\t+Fuel Bonus:\t\t100%\t\t(40.00)\n"
              "\n"
              "Score:\t\t\t\t\t\t184.53\n"
              "-----------------------------------------------------------\n"
              "Lander:\tSmash (smash.so)\n"
              "\n"
              "\tDistance to Goal:\t0.65m\t99%\t(98.07)\n"
              "\tTime Taken:\t\t2.65s\t\t(-1.32)\n"
              "\tCRASHED:\t\t17.85m/s \t(-50.00)\n"
              "\tLongest Update Time:\t0.000ms\t\n"
              "\tBONUS! Landed Within 3m:\t\t(50)\n"
              "\t+Fuel Bonus:\t\t95%\t\t(38.34)\n"
              "\n"
              "Score:\t\t\t\t\t\t135.09\n"
              "-----------------------------------------------------------\n"
              "Lander:\tFlip (flip.so)\n"
              "\n"
              "\tDistance to Goal:\t0.00m\t99%\t(100.00)\n"
              "\tTime Taken:\t\t44.00s\t\t(-22.00)\n"
              "\tCollisions/Landing:\t317.26m/s \t(-50.00)\n"
              "\tLongest Update Time:\t0.000ms\t\n"
              "\tBONUS! Landed Within 3m:\t\t(50)\n"
              "\t+Fuel Bonus:\t\t0%\t\t(0.00)\n"
              "\n"
              "Score:\t\t\t\t\t\t78.00\n"
              "-----------------------------------------------------------\n"
              "Lander:\tExact (exact.so)\n"
              "\n"
              "\tDistance to Goal:\t63.65m\t4%\t(0.20)\n"
              "\tTime Taken:\t\t7.00s\t\t(-3.50)\n"
              "\tCollisions/Landing:\t9.84m/s \t(-9.84)\n"
              "\tLongest Update Time:\t250.000ms\t\n"
              "\n"
              "Score:\t\t\t\t\t\t-13.14\n"
              "-----------------------------------------------------------\n"
              "Lander:\tLate (late.so)\n"
              "\n"
              "\tDistance to Goal:\t63.65m\t4%\t(0.20)\n"
              "\tTime Taken:\t\t7.00s\t\t(-3.50)\n"
              "\tCollisions/Landing:\t9.84m/s \t(-9.84)\n"
              "\tLongest Update Time:\t250.001ms\t\t(PENALTY>250.000ms -50)\n"
              "\n"
              "Score:\t\t\t\t\t\t-63.14\n"
              "-----------------------------------------------------------\n"
              "\n"
              "\n");

    // What the text rounds away, to the bit.
    const Lander_Entry& smash = contest.landers[1];
    const Lander_Entry& flip = contest.landers[2];
    EXPECT_EQ(smash.state, Crashed);
    EXPECT_EQ(smash.lander->position.x, 0x1.355aa2p+8f);
    EXPECT_EQ(smash.lander->position.y, 319.0f);
    EXPECT_EQ(flip.state, Landed);
    EXPECT_EQ(flip.fuel, -0x1.8ae4ep-38);  // 4000 burns of 0.025 leave it just below 0
    EXPECT_EQ(flip.flight_time, 0x1.5fffff7cp+5);
    EXPECT_EQ(flip.lander->position.x, 0x1.36006ap+8f);
}

}  // namespace
