// The Python bridge pilot in real contests: it runs the module beside it (or the one the
// environment names) afresh in every map, forwards the pilot functions and the drawing
// callbacks, and survives a module's exceptions with the engine off for that step.
#include <cstdlib>
#include <string>

#include "contest_fixture.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "platform/shared_library.h"

namespace {

using Game_State::Contest_Data;

class Python_Pilot_Test : public Contest_Test::Contest_Fixture {
protected:
    void Copy_Bridge(const std::string& name) {
        std::filesystem::copy_file(std::string(QUARN_PYTHON_PILOT_DIR) + "/python_pilot.so",
                                   scratch.File(name + ".so"));
    }
    void TearDown() override {
        if (entered) state.Exit();
        unsetenv("QUARN_PYTHON_PILOT");
        Contest_Fixture::TearDown();
    }
    Game_State::Test_Brain_State state;
    bool entered = false;
};

TEST_F(Python_Pilot_Test, Template_Flies_Every_Map_From_A_Fresh_Module_And_Draws) {
    Copy_Bridge("python_pilot");
    std::filesystem::copy_file(std::string(QUARN_PYTHON_PILOT_DIR) + "/python_pilot.py",
                               scratch.File("python_pilot.py"));
    scratch.Write("map_list.txt", "3\n17\n");
    state.Enter(&renderer);
    entered = true;
    for (int frame = 0; frame < 10; ++frame) state.Update(0.05);
    const Game_State::HUD_Objects& hud = Game_State::HUD();
    ASSERT_GE(hud.Screen_Debug_Texts.count, 1);
    EXPECT_EQ(std::string(hud.Screen_Debug_Texts.texts[0].Get_Text()).rfind("Python: hovering", 0),
              0u);
    EXPECT_GE(hud.World_Debug_Lines.count, 2);

    for (int frame = 0; frame < 20000 && !state.finished; ++frame) state.Update(0.05);
    ASSERT_TRUE(state.finished);
    state.Exit();
    entered = false;
    // Landed in both maps below where it started: the second map's module held its own start.
    const std::string results = Contest_Test::Read_File(scratch.File("results.txt"));
    const std::vector<std::string> blocks =
        Contest_Test::Blocks_Of(results, "Lander:\tPython Template (python_pilot.so)");
    for (const std::string& block : blocks)
        EXPECT_EQ(block.find("CRASHED"), std::string::npos) << block;
    EXPECT_EQ(blocks.size(), 2u) << results;
}

TEST_F(Python_Pilot_Test, Exceptions_And_Bad_Results_Cost_One_Step_Each) {
    // The environment names the module; the bridge's own name has none beside it.
    Copy_Bridge("python_pilot");
    scratch.Write("faulty.py",
                  "steps = 0\n"
                  "def Tick(seconds, x, y, vx, vy, angle, gx, gy, sensors, fuel):\n"
                  "    global steps\n"
                  "    steps += 1\n"
                  "    assert len(sensors) == 8 and seconds > 0\n"
                  "    if steps == 5: raise ValueError('step five')\n"
                  "    if steps == 6: return None\n"
                  "    return (1, 0, 0)\n");
    setenv("QUARN_PYTHON_PILOT", scratch.File("faulty.py").c_str(), 1);
    scratch.Write("map_list.txt", "3\n");
    testing::internal::CaptureStderr();
    state.Enter(&renderer);
    entered = true;
    while (Contest_Data().landers.at(0).flight_time < 0.095) state.Update(0.01);  // 10 steps
    const std::string errors = testing::internal::GetCapturedStderr();

    const Game_State::Lander_Entry& lander = Contest_Data().landers.at(0);
    EXPECT_EQ(lander.state, Game_State::Flying);
    EXPECT_DOUBLE_EQ(lander.fuel, 100.0 - 8 * Game_State::Fuel_Per_Step);  // 8 of 10 steps fired
    EXPECT_NE(errors.find("Traceback (most recent call last)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ValueError: step five"), std::string::npos) << errors;
    EXPECT_NE(errors.find("faulty.py"), std::string::npos) << errors;
    // The bad result is the flight's second exception: counted, not printed.
    EXPECT_EQ(errors.find("Tick must return a tuple"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Traceback"), errors.rfind("Traceback")) << errors;
    const auto count = reinterpret_cast<std::uint32_t (*)()>(
        Orvane::Platform::Find_Symbol(lander.module, "Quarn_Python_Exceptions"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 2u);
    char name[Game_State::Name_Capacity];
    Game_State::Read_AI_Name(lander, name);
    EXPECT_STREQ(name, "faulty");  // no Get_AI_Name: the file's name
}

TEST_F(Python_Pilot_Test, Two_Bridges_Run_Their_Own_Modules_With_Their_Own_Globals) {
    // Same module text under two names: each copy of the bridge runs the file of its name,
    // and each module keeps its own count of its own steps.
    const std::string module =
        "import os\n"
        "steps = 0\n"
        "def Get_AI_Name(): return os.path.basename(__file__)\n"
        "def Tick(*args):\n"
        "    global steps\n"
        "    steps += 1\n"
        "    return (steps <= 4, False, False)\n";
    for (const char* name : {"alpha", "beta"}) {
        Copy_Bridge(name);
        scratch.Write(std::string(name) + ".py", module);
    }
    scratch.Write("map_list.txt", "3\n");
    state.Enter(&renderer);
    entered = true;
    while (Contest_Data().landers.at(0).flight_time < 0.095) state.Update(0.01);
    const auto& landers = Contest_Data().landers;
    ASSERT_EQ(landers.size(), 2u);
    for (const Game_State::Lander_Entry& lander : landers) {
        EXPECT_DOUBLE_EQ(lander.fuel, 100.0 - 4 * Game_State::Fuel_Per_Step) << lander.file_name;
    }
    char name[Game_State::Name_Capacity];
    Game_State::Read_AI_Name(landers[0], name);
    EXPECT_STREQ(name, "alpha.py");
    Game_State::Read_AI_Name(landers[1], name);
    EXPECT_STREQ(name, "beta.py");
}

}  // namespace
