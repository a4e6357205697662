// The shipped pilots in real caves: Autopilot reaches the pad and lands on it in every map
// (a gentle touch, never a crash) and shows what it senses while it has the focus; Dropstone
// never fires; Hoverfly holds itself above the ground on its down sensor. The SDK's template
// pilot hovers, then lands on the ground below its start, and shows what it does.
#include <cmath>
#include <string>

#include "contest_fixture.h"
#include "engine/objects/dynamic_graphic_object.h"

namespace {

using Game_State::Contest_Data;

class Shipped_Pilots_Test : public Contest_Test::Contest_Fixture {
protected:
    void Copy_Shipped(const std::string& name) {
        std::filesystem::copy_file(std::string(QUARN_ARENA_DIR) + "/" + name, scratch.File(name),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        if (entered) state.Exit();
        Contest_Fixture::TearDown();
    }
    Game_State::Test_Brain_State state;
    bool entered = false;
};

TEST_F(Shipped_Pilots_Test, Autopilot_Lands_On_The_Pad_In_Every_Map) {
    Copy_Shipped("autopilot.so");
    scratch.Write("map_list.txt", "3\n17\n-5\n20000\n99\n");
    state.Enter(&renderer);
    entered = true;
    for (int frame = 0; frame < 200000 && !state.finished; ++frame) state.Update(0.05);
    ASSERT_TRUE(state.finished);
    state.Exit();
    entered = false;

    const std::string results = Contest_Test::Read_File(scratch.File("results.txt"));
    const std::vector<std::string> blocks =
        Contest_Test::Blocks_Of(results, "Lander:\tAutopilot (autopilot.so)");
    for (const std::string& block : blocks) {
        SCOPED_TRACE(block);
        EXPECT_NE(block.find("BONUS! Landed Within 3m"), std::string::npos);
        EXPECT_EQ(block.find("CRASHED"), std::string::npos);
    }
    EXPECT_EQ(blocks.size(), 5u);
}

TEST_F(Shipped_Pilots_Test, Dropstone_Falls_Hoverfly_Hovers_Autopilot_Draws) {
    Copy_Shipped("autopilot.so");
    Copy_Shipped("dropstone.so");
    Copy_Shipped("hoverfly.so");
    scratch.Write("map_list.txt", "11\n");
    state.Enter(&renderer);
    entered = true;
    for (int frame = 0; frame < 100; ++frame) state.Update(0.05);  // 5 s

    const auto& landers = Contest_Data().landers;
    ASSERT_EQ(landers.size(), 3u);
    EXPECT_EQ(landers[1].fuel, 100.0);  // Dropstone never fires
    const Game_State::Lander_Entry& hoverfly = landers[2];
    EXPECT_EQ(hoverfly.state, Game_State::Flying);
    EXPECT_LT(hoverfly.fuel, 100.0);
    float readings[Game_State::Sensor_Count];
    Game_State::Read_Sensors(Game_State::Contest_Data(), hoverfly, readings);
    EXPECT_NEAR(readings[6], 8.0f, 1.5f);  // its down sensor

    // Autopilot has the focus: its eight rays and its way as world lines, its labels.
    const Game_State::HUD_Objects& hud = Game_State::HUD();
    EXPECT_GE(hud.World_Debug_Lines.count, 2 * 8);
    ASSERT_GE(hud.World_Debug_Texts.count, 1);
    EXPECT_EQ(std::string(hud.World_Debug_Texts.texts[0].Get_Text()).rfind("Autopilot: ", 0), 0u);
    EXPECT_GE(hud.Screen_Debug_Texts.count, 1);
    EXPECT_TRUE(hud.World_Line_Shape.visible);
}

TEST_F(Shipped_Pilots_Test, Template_Hovers_Then_Lands_Below_Its_Start) {
    std::filesystem::copy_file(QUARN_TEMPLATE_PILOT, scratch.File("template_pilot.so"));
    scratch.Write("map_list.txt", "3\n17\n-5\n20000\n99\n");
    state.Enter(&renderer);
    entered = true;
    const auto& contest = Contest_Data();
    int landed_map = -1;
    int landings = 0;
    for (int frame = 0; frame < 200000 && !state.finished; ++frame) {
        const int map = contest.schedule.current;
        const Game_State::Lander_Entry& lander = contest.landers.at(0);
        const Orvane::Vector3 start = Game_State::Terrain().lander_start;
        if (lander.flight_time < 0.5 && lander.flight_time > 0.0) {
            // Still hovering where it started, and telling so on the screen.
            EXPECT_NEAR(lander.lander->position.y, start.y, 0.5f);
            const Game_State::HUD_Objects& hud = Game_State::HUD();
            ASSERT_GE(hud.Screen_Debug_Texts.count, 1);
            EXPECT_EQ(std::string(hud.Screen_Debug_Texts.texts[0].Get_Text())
                          .rfind("Template: hovering", 0),
                      0u);
            EXPECT_GE(hud.World_Debug_Lines.count, 2);
        }
        if (lander.state != Game_State::Flying && landed_map != map) {
            SCOPED_TRACE(contest.schedule.seeds[map]);
            landed_map = map;
            EXPECT_EQ(lander.state, Game_State::Landed);
            EXPECT_LT(std::fabs(lander.lander->position.x - start.x), 2.0f);
            EXPECT_GT(lander.lander->position.y, start.y);  // below: world y grows downward
            ++landings;
        }
        state.Update(0.05);
    }
    EXPECT_EQ(landings, 5);
}
}  // namespace
