/*
 * Plays a replay in the contest scene, with pause, speeds, seeking and a time bar. Enter sets up
 * the scene, starts the flight and hooks in the overlay; each Update then handles keys, turns
 * elapsed time into whole simulation steps and draws a frame, until Exit takes the scene down. The
 * flight's step count is the one playback position, which the bar, the status text and seeking all
 * share. The flight only moves forward, so going back means starting it again.
 */
#include "replay/replay_viewer.h"

#include <cstdio>

#include "contest/contest_camera.h"
#include "contest/contest_state.h"
#include "contest/debug_drawing.h"
#include "contest/plugin_loader.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/scene/camera.h"
#include "media/input.h"

namespace Replay {

namespace {

// Indexed by speed_index_ and tied to Speed(): entry i must name 0.25 times 2 to the power i.
constexpr const char* Speed_Names[Speed_Count] = {"x1/4", "x1/2", "x1", "x2", "x4", "x8", "x16"};

// The bar: a dark strip across the top, a track, the part played, and a mark where each
// lander's flight ended.
constexpr std::uint32_t Strip_Colour = 0xC0101010u;
constexpr std::uint32_t Track_Colour = 0xFF505050u;
constexpr std::uint32_t Played_Colour = 0xFFD8A040u;
// Positions are fractions of the screen, with y growing downwards from the top edge.
constexpr float Track_Left = 0.01f;
constexpr float Track_Right = 0.99f;
constexpr float Track_Top = 0.036f;
constexpr float Track_Bottom = 0.044f;
constexpr float Mark_Half_Width = 0.0015f;
constexpr float Text_Baseline = 0.03f;
constexpr float Text_Height = 0.016f;  // x aspect: about 20 pixels at 1280 x 800
constexpr float Overlay_Depth = 0.01f;

// Two triangles, clockwise on screen (the device culls the other winding).
void Add_Rectangle(std::vector<Orvane::Scene_Vertex>& out, float x0, float y0, float x1, float y1,
                   std::uint32_t colour) {
    // The winding holds only for x0 < x1 and y0 < y1; swapping one pair would turn the triangles
    // round and get them culled.
    const Orvane::Scene_Vertex tl{x0, y0, Overlay_Depth, colour, 0.0f, 0.0f};
    const Orvane::Scene_Vertex tr{x1, y0, Overlay_Depth, colour, 0.0f, 0.0f};
    const Orvane::Scene_Vertex bl{x0, y1, Overlay_Depth, colour, 0.0f, 0.0f};
    const Orvane::Scene_Vertex br{x1, y1, Overlay_Depth, colour, 0.0f, 0.0f};
    out.insert(out.end(), {tl, tr, bl, bl, tr, br});
}

// Simulated time, so the playback speed does not affect it.
std::string Seconds(std::uint32_t steps) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", steps * Game_State::SIM_STEP);
    return text;
}

}  // namespace

void Replay_Viewer::Enter(Orvane::Renderer* context) {
    context_ = context;
    // The scene has to stand before the flight starts in it.
    Game_State::Set_Up_Contest_Scene(context);
    flight_.Start(Game_State::Contest_Data(), replay_);
    Orvane::The_Camera_View().Set_Overlay_Callback(&Draw_Overlay, this);
}

// Takes down in reverse: the landers go first, then the terrain, then the scene they were in.
void Replay_Viewer::Exit() {
    Game_State::Unload_All_Plugins(Game_State::Contest_Data());
    Game_State::Remove_Terrain();
    Game_State::Tear_Down_Contest_Scene();
    bar_.Release_Storage();
    context_ = nullptr;
}

// Keys come first, so a pause, seek or speed change already counts in this frame. The frame is
// drawn even while paused, which keeps seeks, single steps and camera changes visible.
void Replay_Viewer::Update(double seconds) {
    Handle_Keys();
    if (!paused_) {
        // The ceiling keeps one long frame from demanding a huge burst of steps. It applies before
        // the speed, so at x16 a frame can still add up to 16 times the ceiling.
        const double limited =
            seconds > Game_State::Frame_Time_Ceiling ? Game_State::Frame_Time_Ceiling : seconds;
        accumulator_ += limited * Speed();
        // Only whole steps are flown and the rest is carried over: with 2.5 steps' worth of time,
        // two are flown and half a step waits for the next frame. At x1/4 several frames may pass
        // without a step.
        while (accumulator_ >= Game_State::SIM_STEP) {
            if (flight_.At_End()) {
                // Time left over at the end is dropped, or it would pile up while the replay
                // stands there.
                accumulator_ = 0.0;
                break;
            }
            accumulator_ -= Game_State::SIM_STEP;
            flight_.Step(Game_State::Contest_Data());
        }
    }
    Draw_Frame();
}

// Flies to the given step, capped at the end of the map. From step 900, a seek to 1200 flies 300
// more steps, while a seek to 400 starts again and flies 400, so a late target costs more when
// going back.
void Replay_Viewer::Seek(std::uint32_t step) {
    Game_State::Contest& contest = Game_State::Contest_Data();
    const std::uint32_t target = step < replay_.map_steps ? step : replay_.map_steps;
    if (target < flight_.Steps_Flown()) {
        // The focused lander is carried across the restart, and the name on the HUD is set again
        // to match it.
        const std::uint32_t focused = contest.focused_lander;
        flight_.Start(contest, replay_);
        if (focused < contest.landers.size()) {
            contest.focused_lander = focused;
            Game_State::Show_Focused_Name(Game_State::HUD(), Game_State::Renderer_Of(contest),
                                          replay_.landers[focused].ai_name.c_str());
        }
    }
    while (flight_.Steps_Flown() < target) flight_.Step(contest);
    // Leftover time belongs to the old position; keeping it could move playback past the target in
    // the same frame.
    accumulator_ = 0.0;
}

void Replay_Viewer::Step_Once() {
    // Pausing first keeps Update, which runs on after the keys, from flying further steps in this
    // frame.
    paused_ = true;
    flight_.Step(Game_State::Contest_Data());
}

void Replay_Viewer::Faster() {
    // Together with the check in Slower this keeps the index within Speed_Names.
    if (speed_index_ + 1 < Speed_Count) ++speed_index_;
}

void Replay_Viewer::Slower() {
    if (speed_index_ > 0) --speed_index_;
}

// Index 0 gives 0.25, index 2 gives 1 and index 6 gives 16.
double Replay_Viewer::Speed() const { return 0.25 * static_cast<double>(1 << speed_index_); }

void Replay_Viewer::Focus_Next() {
    Game_State::Contest& contest = Game_State::Contest_Data();
    if (contest.landers.empty()) return;
    const std::uint32_t next = contest.focused_lander + 1;
    // Wraps round: with three landers, 2 is followed by 0. The name shown comes from the replay,
    // not from a pilot.
    contest.focused_lander = next < contest.landers.size() ? next : 0;
    Game_State::Show_Focused_Name(Game_State::HUD(), Game_State::Renderer_Of(contest),
                                  replay_.landers[contest.focused_lander].ai_name.c_str());
}

// Gives, for example, "12.50 s / 60.00 s   x2   paused   map 3, seed 42".
std::string Replay_Viewer::Status_Text() const {
    std::string text = Seconds(flight_.Steps_Flown()) + " / " + Seconds(replay_.map_steps) + "   " +
                       Speed_Names[speed_index_];
    if (paused_) text += "   paused";
    if (flight_.At_End()) text += "   end";
    text +=
        "   map " + std::to_string(replay_.map_index) + ", seed " + std::to_string(replay_.seed);
    return text;
}

void Replay_Viewer::Handle_Keys() {
    using namespace Orvane;
    // Both polls come before the queries below, which ask about the state they fetch.
    Poll_Keyboard();
    Poll_Mouse();
    if (Key_Down(Key_Escape)) finished = true;
    if (Key_Pressed(Key_P)) Toggle_Pause();
    if (Key_Pressed(Key_Period)) Step_Once();
    if (Key_Pressed(Key_Minus) || Key_Pressed(Key_Keypad_Minus)) Slower();
    if (Key_Pressed(Key_Equals) || Key_Pressed(Key_Keypad_Plus)) Faster();
    // Read after a possible single step, so the arrow keys jump from the position that step
    // reached.
    const std::uint32_t now = flight_.Steps_Flown();
    if (Key_Pressed(Key_Home)) Seek(0);
    if (Key_Pressed(Key_End)) Seek(replay_.map_steps);
    // Steps are unsigned, so a plain subtraction near the start would wrap to a huge number and
    // land at the end. The forward jump needs no such check, as Seek caps it.
    if (Key_Pressed(Key_Left)) Seek(now > Seek_Steps ? now - Seek_Steps : 0);
    if (Key_Pressed(Key_Right)) Seek(now + Seek_Steps);
    if (Key_Pressed(Key_Space)) Focus_Next();
    if (Key_Pressed(Key_C)) Game_State::Toggle_Camera_Mode();
    const std::int32_t wheel = Mouse_Wheel();
    if (wheel > 0 || Key_Pressed(Key_X)) {
        Game_State::Zoom_In();
    } else if (wheel < 0 || Key_Pressed(Key_V)) {
        Game_State::Zoom_Out();
    }
}

void Replay_Viewer::Draw_Frame() {
    Game_State::Show_Debug_Lines();
    Game_State::Contest& contest = Game_State::Contest_Data();
    Orvane::Renderer& renderer = context_ ? *context_ : Orvane::The_Renderer();
    Orvane::Camera_View& view = Orvane::The_Camera_View();
    view.Start_Frame();
    // The arena is rendered before the HUD, and the flush follows both.
    view.Render_Scene(renderer, contest.arena_manager);
    view.Render_Scene(renderer, contest.hud_manager);
    view.Flush(renderer);
}

// Registered as a plain function pointer, so the viewer comes back through `user`, as Enter passed
// it.
void Replay_Viewer::Draw_Overlay(Orvane::Renderer& renderer, void* user) {
    Replay_Viewer& viewer = *static_cast<Replay_Viewer*>(user);
    const Replay_File& replay = viewer.replay_;
    // A map without steps gets a total of 1 to avoid dividing by zero. With 2000 steps, step 500
    // lies at 0.01 + 0.98 * 0.25 = 0.255.
    const float total = replay.map_steps > 0 ? static_cast<float>(replay.map_steps) : 1.0f;
    const auto x_of = [&](std::uint32_t step) {
        return Track_Left + (Track_Right - Track_Left) * (static_cast<float>(step) / total);
    };

    std::vector<Orvane::Scene_Vertex> vertices;
    Add_Rectangle(vertices, 0.0f, 0.0f, 1.0f, Time_Bar_Height, Strip_Colour);
    Add_Rectangle(vertices, Track_Left, Track_Top, Track_Right, Track_Bottom, Track_Colour);
    Add_Rectangle(vertices, Track_Left, Track_Top, x_of(viewer.flight_.Steps_Flown()), Track_Bottom,
                  Played_Colour);
    for (const Lander_Record& lander : replay.landers) {
        // A lander still flying when the map ended has no stopping point to mark.
        if (lander.end.state == Game_State::Flying) continue;
        // The alpha is fixed at 1, so a lander with a see-through tint still gets a solid mark.
        const Orvane::Colour tint{lander.colour[0], lander.colour[1], lander.colour[2], 1.0f};
        const float x = x_of(lander.steps);
        Add_Rectangle(vertices, x - Mark_Half_Width, Track_Top - 0.004f, x + Mark_Half_Width,
                      Track_Bottom + 0.004f, Orvane::Pack_Colour(tint));
    }
    viewer.bar_.Set_Vertices(Orvane::Primitive_Triangle_List, vertices.data(),
                             static_cast<std::int32_t>(vertices.size()));

    // The bar's vertices are already in overlay coordinates, so no earlier object's matrix may
    // move them.
    renderer.Set_World_Matrix(Orvane::Matrix4{});
    renderer.Draw_Vertex_List(viewer.bar_);
    const float aspect = Game_State::Contest_Data().aspect;
    renderer.Push_Colour(0.9f, 0.9f, 0.9f, 1.0f);
    // At an aspect of 1.6 the height is 0.016 * 1.6 = 0.0256 and the width factor 0.625. An aspect
    // of 0 falls back to a factor of 1 instead of dividing by zero.
    renderer.Draw_Text(viewer.Status_Text().c_str(), Track_Left, Text_Baseline, Overlay_Depth,
                       Text_Height * aspect, aspect != 0.0f ? 1.0f / aspect : 1.0f);
    renderer.Pop_Colour();
}

}  // namespace Replay
