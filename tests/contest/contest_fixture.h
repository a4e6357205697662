// A contest test bench: a renderer started at 1280 x 800 on a recording device, scripted
// input, a scratch working directory (the contest reads and writes "." like the program), and
// every layer's process-wide state put back as at program start before and after each test. Test
// pilots are copied into the scratch directory under the names a case needs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contest/contest.h"
#include "contest/contest_camera.h"
#include "contest/contest_globals.h"
#include "contest/contest_state.h"
#include "contest/debug_drawing.h"
#include "contest/map_schedule.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "media/animation.h"
#include "media/bitmap_font.h"
#include "media/input.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/counter.h"
#include "support/null_platform.h"
#include "support/temp_dir.h"

namespace Contest_Test {

// Everything the contest and the layers below keep per process, back to program start.
inline void Reset_Everything() { Game_State::Reset_Contest_Globals(); }

inline std::string Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Each block of a report that begins with `heading` (e.g. "Lander:\tAutopilot (autopilot.so)"),
// up to its "Score:" line, in report order.
inline std::vector<std::string> Blocks_Of(const std::string& report, const std::string& heading) {
    std::vector<std::string> blocks;
    for (std::size_t at = report.find(heading); at != std::string::npos;
         at = report.find(heading, at + 1))
        blocks.push_back(report.substr(at, report.find("Score:", at) - at));
    return blocks;
}

class Contest_Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Everything();
        platform.Install(1280, 800, true);
        renderer.Start_Up(&window, 1280, 800, false);
        Orvane::Input_Start_Up(&window);
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) previous_dir = cwd;
        ASSERT_EQ(chdir(scratch.Path().c_str()), 0);
    }
    // The layers reset while the devices still exist: pilots and objects first, the renderer
    // and input shut down after them.
    void TearDown() override {
        Reset_Everything();
        if (!previous_dir.empty()) {
            EXPECT_EQ(chdir(previous_dir.c_str()), 0);
        }
    }

    // The two scene sets and the screen ratios, as the contest's Enter makes them.
    void Create_Sets() {
        Game_State::Contest& contest = Game_State::Contest_Data();
        contest.context = &renderer;
        contest.hud_manager->screen_space = true;
        contest.arena_set = contest.arena_manager->Create_Scene_Set("not existy", "arena");
        contest.arena_set->visible = contest.arena_set->active = true;
        contest.hud_set = contest.hud_manager->Create_Scene_Set("not existy", "hud");
        contest.hud_set->visible = contest.hud_set->active = true;
        contest.inverse_width = 1.0f / 1280;
        contest.inverse_height = 1.0f / 800;
        contest.aspect = 1.6f;
    }

    // Copies a test pilot ("complete", "missing_export", "counter") into the working
    // directory under `name` (a copy, so every name is a library of its own).
    void Copy_Pilot(const std::string& pilot, const std::string& name) {
        const std::string from = std::string(QUARN_TEST_PILOT_DIR) + "/test_pilot_" + pilot + ".so";
        std::filesystem::copy_file(from, scratch.File(name),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The lines the test pilots logged so far.
    std::vector<std::string> Pilot_Log() const {
        std::vector<std::string> lines;
        std::ifstream in(scratch.File("pilot_log.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void Clear_Pilot_Log() const { std::remove(scratch.File("pilot_log.txt").c_str()); }

    Test_Support::Null_Platform platform;
    Orvane::Platform::Null_Window& window = platform.window;
    Orvane::Platform::Recording_Graphics_Device& device = platform.device;
    Orvane::Platform::Scripted_Input_Device& input = platform.input;
    Orvane::Renderer renderer;
    Temp_Dir scratch;
    std::string previous_dir;
};

}  // namespace Contest_Test
