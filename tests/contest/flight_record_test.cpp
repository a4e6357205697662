// The flight record's shared rules: steps counted while a lander flies as a step begins, the
// countdown's steps as End_Of_Map runs them, the end-state names both ways, and the state hash
// over exactly the bytes its header lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "contest/contest_state.h"
#include "contest/flight_record.h"
#include "contest/simulation.h"

namespace {

using namespace Game_State;

TEST(Flight_Record_Test, A_Step_Counts_For_Landers_Flying_As_It_Began) {
    std::vector<Lander_Entry> landers(3);
    landers[2].state = Landed;  // stopped before counting began: never counted
    Step_Count count;
    count.Start(landers);

    count.Count_Step(landers);
    landers[0].state = Crashed;  // its crash happens in the second step, which still counts
    count.Count_Step(landers);
    EXPECT_TRUE(count.Flew_Last_Step(0));
    count.Count_Step(landers);
    count.Count_Step(landers);

    EXPECT_EQ(count.Steps(0), 2);
    EXPECT_FALSE(count.Flew_Last_Step(0));
    EXPECT_EQ(count.Steps(1), 4);
    EXPECT_TRUE(count.Flew_Last_Step(1));
    EXPECT_EQ(count.Steps(2), 0);
    EXPECT_FALSE(count.Flew_Last_Step(2));
    EXPECT_EQ(count.Steps(3), 0) << "a lander counting never saw";
}

// The countdown's length in steps is the number of one-step frames after which End_Of_Map
// ends a map whose last lander has stopped.
TEST(Flight_Record_Test, Countdown_Steps_Are_Those_End_Of_Map_Runs) {
    Contest contest;
    contest.map_end_countdown = Map_End_Delay;
    std::uint32_t frames = 1;
    while (End_Of_Map(contest, SIM_STEP, false) == Map_End::Going_On) ++frames;
    EXPECT_EQ(Countdown_Steps(), frames);
    EXPECT_EQ(Countdown_Steps(), 301u);
}

TEST(Flight_Record_Test, End_State_Names_Read_Back_Exactly) {
    const std::pair<std::int32_t, const char*> names[] = {
        {Flying, "Flying"}, {Crashed, "Crashed"}, {Landed, "Landed"}};
    for (const auto& [state, name] : names) {
        EXPECT_STREQ(State_Name(state), name);
        std::int32_t read = -1;
        EXPECT_TRUE(State_From_Name(name, &read));
        EXPECT_EQ(read, state);
    }
    EXPECT_STREQ(State_Name(3), "Unknown");
    EXPECT_STREQ(State_Name(-1), "Unknown");
    for (const char* other : {"landed", "Unknown", "", "Landed "}) {
        std::int32_t read = 7;
        EXPECT_FALSE(State_From_Name(other, &read)) << other;
        EXPECT_EQ(read, 7);
    }
}

TEST(Flight_Record_Test, A_Lone_Lander_Is_Untinted_And_Numbers_Wrap_The_Table) {
    EXPECT_EQ(Lander_Tint(0, 1), nullptr);
    EXPECT_EQ(Lander_Tint(5, 0), nullptr);
    EXPECT_EQ(Lander_Tint(0, 2), &Lander_Colours[0]);
    EXPECT_EQ(Lander_Tint(9, 12), &Lander_Colours[1]);
}

// FNV-1a's published values, then the state hash against the same hash over the bytes the
// header lists, packed here by hand: a field left out, added or reordered changes the value.
TEST(Flight_Record_Test, State_Hash_Is_Fnv1a_Over_The_Listed_Bytes) {
    const std::pair<const char*, std::uint64_t> vectors[] = {{"", 0xCBF29CE484222325ull},
                                                             {"a", 0xAF63DC4C8601EC8Cull},
                                                             {"foobar", 0x85944171F73967E8ull}};
    for (const auto& [text, expected] : vectors) {
        Fnv1a h;
        h.Text(text);
        EXPECT_EQ(h.Value(), expected) << text;
    }

    Lander_Entry lander;
    lander.state = Crashed;
    lander.velocity = {1.5f, -2.25f, 0.0f};
    lander.angle = 0.125;
    lander.fuel = 42.5;
    lander.flight_time = 3.75;
    lander.calm_time = 0.5;
    lander.impact_speed_total = 11.0;
    lander.thrust_shown = true;
    lander.longest_tick = 123456;  // not part of the hash

    std::string bytes;
    auto put = [&](const void* value, std::size_t size) {
        // Little-endian machine: the value's bytes in memory order are its bytes lowest first.
        bytes.append(static_cast<const char*>(value), size);
    };
    const std::int32_t state = lander.state;
    put(&state, 4);
    const float position[3] = {0.0f, 0.0f, 0.0f};  // no lander object
    put(position, sizeof position);
    put(&lander.velocity.x, 4);
    put(&lander.velocity.y, 4);
    put(&lander.velocity.z, 4);
    for (const double* d : {&lander.angle, &lander.fuel, &lander.flight_time, &lander.calm_time,
                            &lander.impact_speed_total})
        put(d, 8);
    bytes += '\1';
    Fnv1a expected;
    expected.Text(bytes);
    EXPECT_EQ(Lander_State_Hash(lander), expected.Value());

    Lander_Entry slower = lander;
    slower.longest_tick = 1;
    EXPECT_EQ(Lander_State_Hash(slower), Lander_State_Hash(lander));
    slower.calm_time = 0.25;
    EXPECT_NE(Lander_State_Hash(slower), Lander_State_Hash(lander));
}

}  // namespace
