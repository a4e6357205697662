// The viewer's picture is the contest's: a map flown live by the contest state in a real
// window (under a virtual X display, Mesa's software OpenGL) and recorded, then played back by
// the viewer, shows the same pixels at the same steps, in the follow view and the overview,
// everywhere but the viewer's time bar. The focused pilot draws nothing there, so nothing of
// the picture comes from a pilot's own debug drawing; a last case has the focused pilot draw,
// its drawing recorded into the replay, and the viewer shows the same picture with it.
//
// With QUARN_REPLAY_PICTURE_DIR set, the pictures are also written there as PNG files, and
// the replay as map.replay.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "contest/contest_camera.h"
#include "contest/contest_globals.h"
#include "contest/contest_state.h"
#include "contest/debug_drawing.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "media/animation.h"
#include "media/bitmap_font.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/sdl/gl_graphics_device.h"
#include "platform/sdl/sdl_window.h"
#include "platform/services.h"
#include "replay/replay_recorder.h"
#include "replay/replay_viewer.h"
#include "support/temp_dir.h"
#include "window_contents.h"

namespace {

namespace fs = std::filesystem;
namespace GS = Game_State;

constexpr int Width = 640;
constexpr int Height = 400;
// Rows the time bar covers (0.05 of the height) and a margin.
constexpr int Bar_Rows = 22;

using Picture = std::vector<std::uint32_t>;  // 0xRRGGBB, rows top to bottom

void Keep(const Picture& picture, const std::string& name) {
    const char* dir = std::getenv("QUARN_REPLAY_PICTURE_DIR");
    if (!dir || !*dir || picture.size() != static_cast<std::size_t>(Width * Height)) return;
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t p : picture) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16),
                               static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)});
    }
    const std::string path = std::string(dir) + "/" + name + ".png";
    EXPECT_NE(stbi_write_png(path.c_str(), Width, Height, 3, rgb.data(), Width * 3), 0) << path;
}

// Pixels that differ below the bar rows.
int Differences_Below_Bar(const Picture& a, const Picture& b) {
    int n = 0;
    for (int i = Bar_Rows * Width; i < Width * Height; ++i) n += a[i] != b[i];
    return n;
}

class Replay_Pixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        previous_dir_ = fs::current_path();
        // A run directory of its own: the media set, and three pilots. The scripted one, first
        // in name order, holds the focus and draws nothing.
        for (const char* media : {"gfx", "anims", "fonts"})
            fs::copy(fs::path(QUARN_ARENA_DIR) / media, fs::path(scratch_.Path()) / media);
        fs::copy_file(fs::path(QUARN_TEST_PILOT_DIR) / "test_pilot_scripted.so",
                      scratch_.File("a_scripted.so"));
        for (const char* pilot : {"autopilot.so", "dropstone.so"})
            fs::copy_file(fs::path(QUARN_ARENA_DIR) / pilot, scratch_.File(pilot));
        scratch_.Write("map_list.txt", "42\n");
        fs::current_path(scratch_.Path());

        ASSERT_TRUE(window_.Create("replay pixels", 100, 100, Width, Height)) << "no X display";
        Orvane::Platform::Services services;
        services.window = &window_;
        services.graphics = &device_;
        Orvane::Platform::Install_Services(services);
        renderer_.Start_Up(&window_, Width, Height, false);
        Orvane::Load_Font("fonts/candara");
    }

    void TearDown() override {
        GS::Reset_Contest_Globals();  // every layer, the renderer shut down on its device
        fs::current_path(previous_dir_);
    }

    Picture Screen() { return Window_Contents(window_, Width, Height); }

    Temp_Dir scratch_;
    fs::path previous_dir_;
    Orvane::Platform::Sdl_Window window_;
    Orvane::Platform::Gl_Graphics_Device device_;
    Orvane::Renderer renderer_;
};

TEST_F(Replay_Pixels, The_Replay_Shows_The_Live_Contests_Picture_At_Each_Step) {
    // Steps at which the pictures are compared: the first, in flight, the dropping lander's
    // explosion, late in the flight.
    const std::vector<std::uint32_t> steps = {1, 90, 260, 520};
    const std::uint32_t last = steps.back();
    std::map<std::uint32_t, Picture> live;
    Picture live_overview;

    // The live contest, one step a frame, recorded as a batch run records it.
    Replay::Replay_File replay;
    {
        GS::Test_Brain_State contest_state;
        contest_state.Enter(&renderer_);
        GS::Contest& contest = GS::Contest_Data();
        ASSERT_EQ(contest.landers.size(), 3u);
        Replay::Replay_Recorder recorder;
        recorder.Begin_Map(contest, 42, 0);
        for (std::uint32_t step = 1; step <= last; ++step) {
            contest_state.Update(GS::SIM_STEP);
            recorder.After_Step(contest);
            ASSERT_EQ(recorder.Steps(), step) << "one step a frame";
            if (std::find(steps.begin(), steps.end(), step) != steps.end()) live[step] = Screen();
        }
        GS::Toggle_Camera_Mode();
        contest_state.Update(0.0);  // a frame without a step, in the overview
        live_overview = Screen();
        GS::Toggle_Camera_Mode();
        GS::Write_Current_Map_Report(contest, GS::Terrain(), false);
        replay = recorder.Finish_Map(contest, true);
        contest_state.Exit();
    }
    ASSERT_EQ(replay.map_steps, last);
    if (const char* dir = std::getenv("QUARN_REPLAY_PICTURE_DIR"); dir && *dir) {
        std::string error;
        EXPECT_TRUE(Replay::Write_Replay_File(std::string(dir) + "/map.replay", replay, &error))
            << error;
    }

    // The viewer, paused, sought to each step in turn (backwards too, which flies the map again
    // from its start).
    GS::Reset_Simulation();
    Replay::Replay_Viewer viewer(replay);
    viewer.Enter(&renderer_);
    viewer.Toggle_Pause();
    const std::vector<std::uint32_t> order = {90, 520, 1, 260};
    for (std::uint32_t step : order) {
        viewer.Seek(step);
        ASSERT_EQ(viewer.Current_Step(), step);
        viewer.Update(0.25);  // paused: draws the step without moving on
        const Picture shown = Screen();
        ASSERT_EQ(shown.size(), live[step].size());
        EXPECT_EQ(Differences_Below_Bar(shown, live[step]), 0) << "step " << step;
        Keep(live[step], "live_" + std::to_string(step));
        Keep(shown, "replay_" + std::to_string(step));
        // The bar is there: its rows are not the contest's.
        int bar_differences = 0;
        for (int i = 0; i < Bar_Rows * Width; ++i) bar_differences += shown[i] != live[step][i];
        EXPECT_GT(bar_differences, Width) << "no time bar at step " << step;
    }
    viewer.Seek(last);
    GS::Toggle_Camera_Mode();
    viewer.Update(0.0);
    const Picture overview = Screen();
    EXPECT_EQ(Differences_Below_Bar(overview, live_overview), 0) << "overview";
    Keep(live_overview, "live_overview");
    Keep(overview, "replay_overview");
    viewer.Exit();
}

// With the flight marks on, the viewer draws more than the contest: the trails and contact marks
// in the cave and the readout's strip below the bar; turned off again, the picture is the
// contest's once more. (QUARN_REPLAY_PICTURE_DIR keeps both pictures.)
TEST_F(Replay_Pixels, The_Flight_Marks_Draw_Over_The_Contests_Picture) {
    constexpr std::uint32_t Last = 520;
    Replay::Replay_File replay;
    {
        GS::Test_Brain_State contest_state;
        contest_state.Enter(&renderer_);
        GS::Contest& contest = GS::Contest_Data();
        Replay::Replay_Recorder recorder;
        recorder.Begin_Map(contest, 42, 0);
        for (std::uint32_t step = 1; step <= Last; ++step) {
            contest_state.Update(GS::SIM_STEP);
            recorder.After_Step(contest);
        }
        GS::Write_Current_Map_Report(contest, GS::Terrain(), false);
        replay = recorder.Finish_Map(contest, true);
        contest_state.Exit();
    }
    GS::Reset_Simulation();
    Replay::Replay_Viewer viewer(replay);
    viewer.Enter(&renderer_);
    viewer.Toggle_Pause();
    GS::Toggle_Camera_Mode();  // the overview: every trail in the picture
    viewer.Seek(Last);
    viewer.Update(0.0);
    const Picture bare = Screen();
    viewer.Show_Flight_Marks(true);
    viewer.Update(0.0);
    const Picture marked = Screen();
    viewer.Show_Flight_Marks(false);
    viewer.Update(0.0);
    const Picture again = Screen();
    GS::Toggle_Camera_Mode();
    viewer.Exit();

    ASSERT_EQ(marked.size(), bare.size());
    EXPECT_GT(Differences_Below_Bar(marked, bare), 200) << "no trails or readout drawn";
    EXPECT_EQ(Differences_Below_Bar(again, bare), 0) << "the marks stayed after turning them off";
    Keep(bare, "replay_without_marks");
    Keep(marked, "replay_with_marks");
}

// What the focused pilot draws in a step, kept as a replay keeps it, and drawn live too.
Replay::Drawn_Step capturing;

void Capture_Text(float x, float y, float scale, bool screen_space, std::uint32_t colour,
                  const char* text) {
    if (capturing.texts.size() < Replay::Max_Drawn_Texts)
        capturing.texts.push_back({x, y, scale, colour, screen_space, text ? text : ""});
    GS::Draw_Debug_Text(x, y, scale, screen_space, colour, text);
}

void Capture_Line(float x1, float y1, float x2, float y2, bool screen_space, std::uint32_t colour) {
    if (capturing.lines.size() < Replay::Max_Drawn_Lines)
        capturing.lines.push_back({x1, y1, x2, y2, colour, screen_space});
    GS::Draw_Debug_Line(x1, y1, x2, y2, screen_space, colour);
}

// The autopilot holds the focus and draws its rays, its way and its labels; its drawing is
// recorded step by step as quarn_batch --replays-drawing keeps it. The viewer shows the live
// picture at each step, drawing and all, and without the recorded drawing it would not.
// (QUARN_REPLAY_PICTURE_DIR keeps the pictures, and one with the trails and readout on.)
TEST_F(Replay_Pixels, A_Recorded_Drawing_Shows_As_The_Live_Window_Showed_It) {
    fs::remove(scratch_.File("a_scripted.so"));  // the autopilot is first: it has the focus
    // The debug-line shapes are process-wide and keep their storage from the tests before,
    // made on a device since shut down: this test's device makes them afresh.
    GS::HUD().World_Line_Shape.vertex_list.Release_Storage();
    GS::HUD().Screen_Line_Shape.vertex_list.Release_Storage();
    const std::vector<std::uint32_t> steps = {90, 260};
    const std::uint32_t last = steps.back();
    std::map<std::uint32_t, Picture> live;
    Replay::Replay_File replay;
    std::vector<Replay::Drawn_Step> drawing;
    {
        GS::Test_Brain_State contest_state;
        contest_state.Enter(&renderer_);
        GS::Contest& contest = GS::Contest_Data();
        ASSERT_EQ(contest.landers.size(), 2u);
        ASSERT_EQ(contest.focused_lander, 0u);
        contest.landers[0].Set_Callback_Functions(&Capture_Text, &Capture_Line);
        Replay::Replay_Recorder recorder;
        recorder.Begin_Map(contest, 42, 0);
        for (std::uint32_t step = 1; step <= last; ++step) {
            capturing = Replay::Drawn_Step{};
            capturing.step = step;
            contest_state.Update(GS::SIM_STEP);
            recorder.After_Step(contest);
            if (!capturing.lines.empty() || !capturing.texts.empty()) drawing.push_back(capturing);
            if (std::find(steps.begin(), steps.end(), step) != steps.end()) live[step] = Screen();
        }
        GS::Write_Current_Map_Report(contest, GS::Terrain(), false);
        replay = recorder.Finish_Map(contest, true);
        contest_state.Exit();
    }
    ASSERT_EQ(drawing.size(), last) << "the autopilot draws in every step";
    replay.drawing = true;
    replay.landers[0].drawing_recorded = true;
    replay.landers[0].drawing = drawing;
    // Through the file, as the viewer gets it.
    const std::vector<std::uint8_t> bytes = Replay::Encode_Replay(replay);
    std::string error;
    ASSERT_TRUE(Replay::Decode_Replay(bytes.data(), bytes.size(), &replay, &error)) << error;
    Replay::Replay_File undrawn = replay;
    undrawn.drawing = false;
    undrawn.landers[0].drawing.clear();

    std::map<std::uint32_t, Picture> bare;
    for (const Replay::Replay_File* file : {&undrawn, &replay}) {
        GS::Reset_Simulation();
        Replay::Replay_Viewer viewer(*file);
        viewer.Enter(&renderer_);
        viewer.Toggle_Pause();
        for (std::uint32_t step : {steps[1], steps[0]}) {
            viewer.Seek(step);
            viewer.Update(0.25);
            const Picture shown = Screen();
            ASSERT_EQ(shown.size(), live[step].size());
            if (file == &undrawn) {
                bare[step] = shown;
                EXPECT_GT(Differences_Below_Bar(shown, live[step]), 100)
                    << "the live drawing did not show at step " << step;
                continue;
            }
            EXPECT_EQ(Differences_Below_Bar(shown, live[step]), 0) << "step " << step;
            Keep(live[step], "drawing_live_" + std::to_string(step));
            Keep(shown, "drawing_replay_" + std::to_string(step));
        }
        if (file == &replay) {
            EXPECT_NE(viewer.Status_Text().find("   recorded drawing"), std::string::npos)
                << viewer.Status_Text();
            viewer.Seek(steps[1]);
            viewer.Show_Flight_Marks(true);
            viewer.Update(0.0);
            Keep(Screen(), "drawing_replay_with_marks");
            // The next lander drew nothing: its focus shows none.
            viewer.Show_Flight_Marks(false);
            viewer.Focus_Next();
            viewer.Update(0.0);
            EXPECT_EQ(GS::HUD().World_Debug_Lines.count, 0);
            EXPECT_EQ(GS::HUD().Screen_Debug_Texts.count, 0);
        }
        viewer.Exit();
    }
}

}  // namespace
