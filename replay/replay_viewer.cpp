/*
 * Plays one replay on screen by flying it again, with a time bar, a readout, trails and contact
 * marks over the contest scene. Update turns real time into whole simulation steps, and Fly_Step
 * advances the flight by one and collects trails, contacts and endings from the contest. The
 * flight is stepped forwards only, so Seek restarts it to reach an earlier step. The trail lines
 * are rebuilt when marked dirty or when the focus changes, the bar at each overlay call. Enter
 * must come before the first Update, and Exit takes the scene down again.
 */
#include "replay/replay_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "contest/contest_camera.h"
#include "contest/contest_state.h"
#include "contest/debug_drawing.h"
#include "contest/plugin_loader.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/scene/camera.h"
#include "media/input.h"
#include "platform/directory.h"

namespace Replay {

namespace {

// Indexed by speed_index_ like the factor in Speed(), so the names and that formula have to change
// together.
constexpr const char* Speed_Names[Speed_Count] = {"x1/4", "x1/2", "x1", "x2", "x4", "x8", "x16"};

// The bar: a dark strip across the top, a track, the part played, and a mark where each
// lander's flight ended.
constexpr std::uint32_t Strip_Colour = 0xC0101010u;
constexpr std::uint32_t Track_Colour = 0xFF505050u;
constexpr std::uint32_t Played_Colour = 0xFFD8A040u;
// The bar is laid out in fractions of the screen, x and y from 0 to 1 with y down, so it needs no
// change when the window size does.
constexpr float Track_Left = 0.01f;
constexpr float Track_Right = 0.99f;
constexpr float Track_Top = 0.036f;
constexpr float Track_Bottom = 0.044f;
constexpr float Mark_Half_Width = 0.0015f;
constexpr float Text_Baseline = 0.03f;
constexpr float Text_Height = 0.016f;  // x aspect: about 20 pixels at 1280 x 800
constexpr float Overlay_Depth = 0.01f;
constexpr float Readout_Baseline = 0.075f;  // the readout's lines, below the bar: the motion,
constexpr float Ending_Baseline = 0.1f;     // then how the flight stands or ended
constexpr float Readout_Bottom = 0.11f;     // their strip's lower edge

// Trails and contact marks, world units.
constexpr float Mark_Size = 1.0f;  // half the width of a contact mark's cross
// Trails of landers without the focus are drawn this much fainter; the focused one is opaque.
constexpr float Trail_Alpha = 0.55f;
constexpr std::uint32_t Crash_Colour = 0xFFFF3030u;
constexpr std::uint32_t Landing_Colour = 0xFF30FF60u;
constexpr std::uint32_t Touch_Colour = 0xFFFFE040u;
constexpr float Hardest_Size = 2.5f;  // half the side of the hardest contact's square
constexpr double Radians_To_Degrees = 57.29577951308232;

// Two triangles, clockwise on screen (the device culls the other winding).
void Add_Rectangle(std::vector<Orvane::Scene_Vertex>& out, float x0, float y0, float x1, float y1,
                   std::uint32_t colour) {
    const Orvane::Scene_Vertex tl{x0, y0, Overlay_Depth, colour, 0.0f, 0.0f};
    const Orvane::Scene_Vertex tr{x1, y0, Overlay_Depth, colour, 0.0f, 0.0f};
    const Orvane::Scene_Vertex bl{x0, y1, Overlay_Depth, colour, 0.0f, 0.0f};
    const Orvane::Scene_Vertex br{x1, y1, Overlay_Depth, colour, 0.0f, 0.0f};
    out.insert(out.end(), {tl, tr, bl, bl, tr, br});
}

std::uint32_t Mark_Colour(Contact_Kind kind) {
    switch (kind) {
        case Contact_Kind::Crash:
            return Crash_Colour;
        case Contact_Kind::Landing:
            return Landing_Colour;
        case Contact_Kind::Touch:
            break;
    }
    return Touch_Colour;
}

// Appends one separate segment. The list is drawn as a line list, so vertices must go in by pairs
// or each later line would join the wrong ends.
void Add_Line(std::vector<Orvane::Scene_Vertex>& out, float x0, float y0, float x1, float y1,
              std::uint32_t colour) {
    out.push_back({x0, y0, Game_State::Debug_Depth, colour, 0.0f, 0.0f});
    out.push_back({x1, y1, Game_State::Debug_Depth, colour, 0.0f, 0.0f});
}

// Simulated time, not playing time. At the 100 steps a second that Max_Map_Steps implies, 250
// steps read "2.50 s" at any playing speed.
std::string Seconds(std::uint32_t steps) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", steps * Game_State::SIM_STEP);
    return text;
}

}  // namespace

// The scene is set up first because the trail shape is added to its arena_set, and the overlay is
// hooked in last, when there is a flight for it to show. The callback keeps a plain pointer to
// this viewer, so the viewer must stay at its address while the callback is set.
void Replay_Viewer::Enter(Orvane::Renderer* context) {
    context_ = context;
    Game_State::Set_Up_Contest_Scene(context);
    Game_State::Contest& contest = Game_State::Contest_Data();
    trail_shape_.position = {0.0f, 0.0f, Game_State::Debug_Depth};
    trail_shape_.Set_Visible(false);
    trail_shape_.Add_To_Scene_Set(contest.arena_set);
    Start_Flight();
    Orvane::The_Camera_View().Set_Overlay_Callback(&Draw_Overlay, this);
}

// Puts the flight back to step 0, for Enter and for a Seek backwards. Tracks and contacts are
// dropped, since Fly_Step will collect them again on the way; keeping them would double the marks.
void Replay_Viewer::Start_Flight() {
    Game_State::Contest& contest = Game_State::Contest_Data();
    flight_.Start(contest, replay_);
    tracks_.assign(contest.landers.size(), Lander_Track{});
    contacts_.clear();
    for (std::size_t i = 0; i < contest.landers.size(); ++i) {
        const Game_State::Lander_Entry& lander = contest.landers[i];
        Lander_Track& track = tracks_[i];
        track.trail = {lander.lander->position.x, lander.lander->position.y};
        // Fly_Step reads a contact's speed as the growth of this total, so the first comparison
        // needs the value at the start.
        track.impact_total = lander.impact_speed_total;
        track.state = lander.state;
        // Fly_Step passes over a lander that is not Flying here, so what is known of its ending
        // has to be taken now.
        Take_Ending(lander, track);
    }
    trail_dirty_ = true;
}

void Replay_Viewer::Fly_Step() {
    Game_State::Contest& contest = Game_State::Contest_Data();
    if (flight_.At_End()) return;
    flight_.Step(contest);
    const std::uint32_t step = flight_.Steps_Flown();
    for (std::size_t i = 0; i < contest.landers.size() && i < tracks_.size(); ++i) {
        const Game_State::Lander_Entry& lander = contest.landers[i];
        Lander_Track& track = tracks_[i];
        // track.state is still the state before this step. The step in which a lander stops is
        // therefore handled below, and the steps after it are not.
        if (track.state != Game_State::Flying) continue;
        const float x = lander.lander->position.x;
        const float y = lander.lander->position.y;
        // If the total goes from 3.0 to 4.5 in this step, the mark gets speed 1.5. Several
        // contacts within one step become one mark with their sum.
        const double speed = lander.impact_speed_total - track.impact_total;
        const bool ended = lander.state != Game_State::Flying;
        // An ending is marked even when the total did not grow, so a stopped lander has a mark
        // where it stopped.
        if (speed > 0.0 || ended) {
            Contact_Mark mark;
            mark.lander = static_cast<std::uint32_t>(i);
            mark.step = step;
            mark.x = x;
            mark.y = y;
            mark.speed = speed;
            // The state after the step decides, so the contact that ends a flight counts as the
            // crash or landing and not as a touch.
            mark.kind = lander.state == Game_State::Crashed  ? Contact_Kind::Crash
                        : lander.state == Game_State::Landed ? Contact_Kind::Landing
                                                             : Contact_Kind::Touch;
            contacts_.push_back(mark);
        }
        // Points are stored as flat x, y pairs. The extra point at the end takes the trail right
        // to the stopping place when that step is no multiple of Trail_Interval.
        if (ended || step % Trail_Interval == 0) {
            track.trail.push_back(x);
            track.trail.push_back(y);
        }
        if (ended) track.ended_at = step;
        // Moved on only after the difference was taken, or each contact would read as zero.
        track.impact_total = lander.impact_speed_total;
        track.state = lander.state;
        Take_Ending(lander, track);
    }
    // Needed even if no point was added, because the last piece of a trail follows the lander's
    // present position.
    trail_dirty_ = true;
}

// Copies the contest's contact records into the track. It runs after each step of a flying lander
// and a last time in the step that ends the flight, so the track then keeps the final values.
void Replay_Viewer::Take_Ending(const Game_State::Lander_Entry& lander, Lander_Track& track) {
    const Game_State::Contact_Record& hardest = lander.hardest_contact;
    if (hardest.happened) {
        track.hardest = hardest.speed;
        // Rounded, not cut: the division can fall just short of a whole number, and 28.9999 has to
        // become step 29, not 28.
        track.hardest_step =
            static_cast<std::uint32_t>(std::lround(hardest.time / Game_State::SIM_STEP));
        track.hardest_x = hardest.x;
        // The contact record has y up, while the trail shape uses the world's y down, so y is
        // mirrored and x is taken as it is.
        track.hardest_y =
            static_cast<float>(static_cast<double>(Game_State::Pilot_Frame_Flip) - hardest.y);
    }
    track.crash = lander.crash_contact;
    // Worked out anew each time and not latched: a lander that comes back inside the bounds loses
    // the flag, and after the flight it tells where the lander ended.
    track.left_cave =
        Game_State::Outside_Rock_Bounds(Game_State::Terrain(), lander.lander->position);
}

void Replay_Viewer::Show_Flight_Marks(bool on) {
    marks_shown_ = on;
    trail_dirty_ = true;
}

// Fills one line list with the trails, a square round each lander's hardest contact and a cross at
// each contact mark.
void Replay_Viewer::Build_Trail_Shape() {
    const Game_State::Contest& contest = Game_State::Contest_Data();
    // The focus is compared separately because Focus_Next does not set the dirty flag, yet the
    // focused trail has another alpha.
    if (!trail_dirty_ && trail_focus_ == contest.focused_lander) return;
    trail_dirty_ = false;
    trail_focus_ = contest.focused_lander;
    if (!marks_shown_) {
        trail_shape_.Set_Visible(false);
        return;
    }
    std::vector<Orvane::Scene_Vertex> vertices;
    for (std::size_t i = 0; i < tracks_.size() && i < replay_.landers.size(); ++i) {
        const float* c = replay_.landers[i].colour;
        const bool focused = i == contest.focused_lander;
        const Orvane::Colour tint{c[0], c[1], c[2], focused ? 1.0f : Trail_Alpha};
        const std::uint32_t colour = Orvane::Pack_Colour(tint);
        const std::vector<float>& trail = tracks_[i].trail;
        // k is the index of a segment's end point. Three points are six floats and give k = 2 and
        // 4, so two segments; a trail with just its start gives none.
        for (std::size_t k = 2; k + 1 < trail.size(); k += 2)
            Add_Line(vertices, trail[k - 2], trail[k - 1], trail[k], trail[k + 1], colour);
        // The part since the last trail point, up to where the lander is now.
        if (tracks_[i].state == Game_State::Flying && trail.size() >= 2 &&
            i < contest.landers.size()) {
            const Orvane::Vector3& now = contest.landers[i].lander->position;
            Add_Line(vertices, trail[trail.size() - 2], trail[trail.size() - 1], now.x, now.y,
                     colour);
        }
    }
    for (std::size_t i = 0; i < tracks_.size() && i < replay_.landers.size(); ++i) {
        const Lander_Track& track = tracks_[i];
        // Step 0 stands for no contact, here as in Readout_Text.
        if (track.hardest_step == 0) continue;
        const float* c = replay_.landers[i].colour;
        const std::uint32_t colour = Orvane::Pack_Colour(Orvane::Colour{c[0], c[1], c[2], 1.0f});
        const float x0 = track.hardest_x - Hardest_Size, x1 = track.hardest_x + Hardest_Size;
        const float y0 = track.hardest_y - Hardest_Size, y1 = track.hardest_y + Hardest_Size;
        Add_Line(vertices, x0, y0, x1, y0, colour);
        Add_Line(vertices, x1, y0, x1, y1, colour);
        Add_Line(vertices, x1, y1, x0, y1, colour);
        Add_Line(vertices, x0, y1, x0, y0, colour);
    }
    for (const Contact_Mark& mark : contacts_) {
        const std::uint32_t colour = Mark_Colour(mark.kind);
        Add_Line(vertices, mark.x - Mark_Size, mark.y - Mark_Size, mark.x + Mark_Size,
                 mark.y + Mark_Size, colour);
        Add_Line(vertices, mark.x - Mark_Size, mark.y + Mark_Size, mark.x + Mark_Size,
                 mark.y - Mark_Size, colour);
    }
    // An empty list only hides the shape; its old vertices stay in place undrawn until there are
    // new ones.
    trail_shape_.Set_Visible(!vertices.empty());
    if (vertices.empty()) return;
    trail_shape_.vertex_list.Set_Vertices(Orvane::Primitive_Line_List, vertices.data(),
                                          static_cast<std::int32_t>(vertices.size()));
}

// Puts the focused lander's recorded lines and texts for the present step into the contest's debug
// drawing, through the same calls a live drawing would use.
void Replay_Viewer::Show_Recorded_Drawing() {
    const Game_State::Contest& contest = Game_State::Contest_Data();
    const std::uint32_t step = flight_.Steps_Flown();
    const std::uint32_t focus = contest.focused_lander;
    // Draw_Frame calls this each frame, and a paused or slow flight stays on one step for many
    // frames; the drawing already there is then still right.
    if (step == drawn_step_ && focus == drawn_focus_) return;
    drawn_step_ = step;
    drawn_focus_ = focus;
    if (!replay_.drawing) return;  // the pools are never touched for a replay without drawing
    // As at the start of every step of the contest: what the last step drew is gone.
    Game_State::Clear_Debug_Drawing();
    if (focus >= replay_.landers.size()) return;
    const std::vector<Drawn_Step>& drawing = replay_.landers[focus].drawing;
    // Steps without drawing have no entry, so the search may stop at a later one. With entries for
    // steps 3 and 7, step 5 finds 7, and the test below leaves the screen empty.
    const auto found =
        std::lower_bound(drawing.begin(), drawing.end(), step,
                         [](const Drawn_Step& drawn, std::uint32_t s) { return drawn.step < s; });
    if (found == drawing.end() || found->step != step) return;
    for (const Drawn_Line& line : found->lines)
        Game_State::Draw_Debug_Line(line.x1, line.y1, line.x2, line.y2, line.screen_space,
                                    line.colour);
    for (const Drawn_Text& text : found->texts)
        Game_State::Draw_Debug_Text(text.x, text.y, text.scale, text.screen_space, text.colour,
                                    text.text.c_str());
}

// Undoes Enter. The trail shape was added to the contest's scene, so it is reset before that scene
// is torn down.
void Replay_Viewer::Exit() {
    Game_State::Unload_All_Plugins(Game_State::Contest_Data());
    Game_State::Remove_Terrain();
    trail_shape_.Reset();
    Game_State::Tear_Down_Contest_Scene();
    bar_.Release_Storage();
    tracks_.clear();
    contacts_.clear();
    context_ = nullptr;
}

// Keys come first, so a pause or seek already counts for this frame. The frame is drawn even when
// paused, which lets camera, focus and seeking show at once.
void Replay_Viewer::Update(double seconds) {
    Handle_Keys();
    if (!paused_) {
        // The frame time is limited before the speed is applied, so a long stall does not cause a
        // long catch-up, while x16 still gets up to 16 times the ceiling.
        const double limited =
            seconds > Game_State::Frame_Time_Ceiling ? Game_State::Frame_Time_Ceiling : seconds;
        // The remainder carries over to the next frame. With steps of 0.01 s, a frame of 25 ms at
        // x1 flies two steps and leaves 5 ms.
        accumulator_ += limited * Speed();
        while (accumulator_ >= Game_State::SIM_STEP) {
            if (flight_.At_End()) {
                // Without this, time would pile up for as long as the replay stands at its end.
                accumulator_ = 0.0;
                break;
            }
            accumulator_ -= Game_State::SIM_STEP;
            Fly_Step();
        }
    }
    Draw_Frame();
}

// Goes to a step by flying there, so a jump backwards takes longer the later its target is.
// Seeking to the present step just clears the accumulator.
void Replay_Viewer::Seek(std::uint32_t step) {
    Game_State::Contest& contest = Game_State::Contest_Data();
    // The limit also lets the loop below finish: Fly_Step does nothing at the end of the flight,
    // so a target beyond it would never be reached.
    const std::uint32_t target = step < replay_.map_steps ? step : replay_.map_steps;
    if (target < flight_.Steps_Flown()) {
        // Start_Flight sets the contest up again, so the focus is saved across it and its name
        // shown anew.
        const std::uint32_t focused = contest.focused_lander;
        Start_Flight();
        if (focused < contest.landers.size()) {
            contest.focused_lander = focused;
            Game_State::Show_Focused_Name(Game_State::HUD(), Game_State::Renderer_Of(contest),
                                          replay_.landers[focused].ai_name.c_str());
        }
    }
    while (flight_.Steps_Flown() < target) Fly_Step();
    // The leftover belonged to the old position; playing goes on from the target with a full step
    // to wait.
    accumulator_ = 0.0;
}

// Pauses first, or Update would go on flying steps of its own. At the end of the flight it does no
// more than pause.
void Replay_Viewer::Step_Once() {
    paused_ = true;
    Fly_Step();
}

void Replay_Viewer::Faster() {
    if (speed_index_ + 1 < Speed_Count) ++speed_index_;
}

void Replay_Viewer::Slower() {
    if (speed_index_ > 0) --speed_index_;
}

// Index 0 gives 0.25, index 2 gives 1 and index 6 gives 16.
double Replay_Viewer::Speed() const { return 0.25 * static_cast<double>(1 << speed_index_); }

// Goes through the landers in load order and wraps: with three, 0, 1, 2, then 0. Trails and
// recorded drawing need no call here, as both compare the focus when the next frame is drawn.
void Replay_Viewer::Focus_Next() {
    Game_State::Contest& contest = Game_State::Contest_Data();
    if (contest.landers.empty()) return;
    const std::uint32_t next = contest.focused_lander + 1;
    contest.focused_lander = next < contest.landers.size() ? next : 0;
    Game_State::Show_Focused_Name(Game_State::HUD(), Game_State::Renderer_Of(contest),
                                  replay_.landers[contest.focused_lander].ai_name.c_str());
}

// Gives a line such as "2.50 s / 60.00 s   x1   paused   map 3, seed 42".
std::string Replay_Viewer::Status_Text() const {
    std::string text = Seconds(flight_.Steps_Flown()) + " / " + Seconds(replay_.map_steps) + "   " +
                       Speed_Names[speed_index_];
    if (paused_) text += "   paused";
    if (flight_.At_End()) text += "   end";
    text +=
        "   map " + std::to_string(replay_.map_index) + ", seed " + std::to_string(replay_.seed);
    // A replay with recorded drawing comes from a debug run; say whose drawing shows.
    const std::uint32_t focus = Game_State::Contest_Data().focused_lander;
    if (replay_.drawing && focus < replay_.landers.size() &&
        replay_.landers[focus].drawing_recorded) {
        text += "   recorded drawing";
        if (replay_.landers[focus].drawing_cut) {
            const std::vector<Drawn_Step>& drawing = replay_.landers[focus].drawing;
            text += " (cut after " + Seconds(drawing.empty() ? 0 : drawing.back().step) + ")";
        }
    }
    return text;
}

// Describes the focused lander: motion first, then its state and contacts. Draw_Overlay splits the
// text at the state word with its three leading spaces, so a change to those words has to be made
// there too. An empty result makes the overlay leave the readout out.
std::string Replay_Viewer::Readout_Text() const {
    const Game_State::Contest& contest = Game_State::Contest_Data();
    const std::uint32_t i = contest.focused_lander;
    if (i >= contest.landers.size() || i >= tracks_.size()) return "";
    const Game_State::Lander_Entry& lander = contest.landers[i];
    const Lander_Track& track = tracks_[i];
    // The pilot's frame: y up, the angle counter-clockwise.
    // Values that print as 0.00 print without a sign.
    const auto shown = [](double v) { return std::fabs(v) < 0.005 ? 0.0 : v; };
    const double vx = shown(lander.velocity.x);
    // World y points down, so a lander sinking at 3 m/s prints vy -3.00.
    const double vy = shown(-static_cast<double>(lander.velocity.y));
    char text[256];
    // The speed comes from the components as shown: 0.004 on both axes gives 0.00, where the raw
    // values would give 0.01 beside two zeros. Angles under half a degree become 0.0 so that no
    // "-0" is printed.
    std::snprintf(text, sizeof text,
                  "speed %.2f m/s (vx %.2f, vy %.2f, y up)   fuel %.1f %%   angle %.0f deg",
                  std::sqrt(vx * vx + vy * vy), vx, vy, lander.fuel,
                  std::fabs(lander.angle * Radians_To_Degrees) < 0.5
                      ? 0.0
                      : -lander.angle * Radians_To_Degrees);
    std::string readout = text;
    if (track.state == Game_State::Crashed) {
        readout += "   crashed at " + Seconds(track.ended_at);
        // The speed and heading are added only if a crash contact was recorded; otherwise the time
        // stands alone.
        if (track.crash.happened) {
            std::snprintf(text, sizeof text, ", %.2f m/s heading %.0f deg",
                          static_cast<double>(track.crash.speed),
                          static_cast<double>(track.crash.heading));
            readout += text;
        }
    } else if (track.state == Game_State::Landed) {
        readout += "   landed at " + Seconds(track.ended_at);
    } else {
        readout += "   flying";
    }
    if (track.hardest_step > 0) {
        std::snprintf(text, sizeof text, "   hardest contact %.2f m/s at ", track.hardest);
        readout += text + Seconds(track.hardest_step);
    } else {
        readout += "   no contact";
    }
    if (track.left_cave) readout += "   LEFT THE CAVE";
    return readout;
}

void Replay_Viewer::Handle_Keys() {
    using namespace Orvane;
    Poll_Keyboard();
    Poll_Mouse();
    if (Key_Down(Key_Escape)) finished = true;
    if (Key_Pressed(Key_P)) Toggle_Pause();
    if (Key_Pressed(Key_Period)) Step_Once();
    if (Key_Pressed(Key_Minus) || Key_Pressed(Key_Keypad_Minus)) Slower();
    if (Key_Pressed(Key_Equals) || Key_Pressed(Key_Keypad_Plus)) Faster();
    // Read after Step_Once and before the seeks, so the arrow keys jump from the step reached here
    // even if Home or End went down in the same poll.
    const std::uint32_t now = flight_.Steps_Flown();
    if (Key_Pressed(Key_Home)) Seek(0);
    if (Key_Pressed(Key_End)) Seek(replay_.map_steps);
    // The count is unsigned, so a plain subtraction near the start would wrap to a huge step and
    // Seek would take it to the end.
    if (Key_Pressed(Key_Left)) Seek(now > Seek_Steps ? now - Seek_Steps : 0);
    if (Key_Pressed(Key_Right)) Seek(now + Seek_Steps);
    if (Key_Pressed(Key_Space)) Focus_Next();
    if (Key_Pressed(Key_C)) Game_State::Toggle_Camera_Mode();
    if (Key_Pressed(Key_T)) Show_Flight_Marks(!marks_shown_);
    const std::int32_t wheel = Mouse_Wheel();
    // One zoom step per poll however far the wheel turned, and a wheel turned up wins over the V
    // key.
    if (wheel > 0 || Key_Pressed(Key_X)) {
        Game_State::Zoom_In();
    } else if (wheel < 0 || Key_Pressed(Key_V)) {
        Game_State::Zoom_Out();
    }
}

// The recorded drawing goes in before Show_Debug_Lines, so that the lines match the step on
// screen. The arena is rendered before the HUD, which therefore lies over it.
void Replay_Viewer::Draw_Frame() {
    Show_Recorded_Drawing();
    Game_State::Show_Debug_Lines();
    Build_Trail_Shape();
    Game_State::Contest& contest = Game_State::Contest_Data();
    Orvane::Renderer& renderer = context_ ? *context_ : Orvane::The_Renderer();
    Orvane::Camera_View& view = Orvane::The_Camera_View();
    view.Start_Frame();
    view.Render_Scene(renderer, contest.arena_manager);
    view.Render_Scene(renderer, contest.hud_manager);
    view.Flush(renderer);
}

void Replay_Viewer::Draw_Overlay(Orvane::Renderer& renderer, void* user) {
    // The callback is a plain function; user is the viewer that Enter passed with it.
    Replay_Viewer& viewer = *static_cast<Replay_Viewer*>(user);
    const Replay_File& replay = viewer.replay_;
    // A map of zero steps would otherwise divide by zero in x_of.
    const float total = replay.map_steps > 0 ? static_cast<float>(replay.map_steps) : 1.0f;
    // Step 0 falls at 0.01, the middle of the map at 0.5 and its last step at 0.99.
    const auto x_of = [&](std::uint32_t step) {
        return Track_Left + (Track_Right - Track_Left) * (static_cast<float>(step) / total);
    };

    const std::string readout = viewer.marks_shown_ ? viewer.Readout_Text() : std::string();
    // Two lines, so that a long ending stays on the screen: the motion, then from the state on.
    std::size_t split = std::string::npos;
    // npos is the largest size_t, so min keeps a position as soon as one of the words is found. If
    // none is, the whole text stays in the first line.
    for (const char* state : {"   flying", "   crashed", "   landed"})
        split = std::min(split, readout.find(state));
    const std::string motion = readout.substr(0, split);
    // Skips the three spaces that led the state word.
    const std::string ending = split == std::string::npos ? "" : readout.substr(split + 3);
    std::vector<Orvane::Scene_Vertex> vertices;
    Add_Rectangle(vertices, 0.0f, 0.0f, 1.0f, Time_Bar_Height, Strip_Colour);
    if (!readout.empty())
        Add_Rectangle(vertices, 0.0f, Time_Bar_Height, 1.0f, Readout_Bottom, Strip_Colour);
    Add_Rectangle(vertices, Track_Left, Track_Top, Track_Right, Track_Bottom, Track_Colour);
    Add_Rectangle(vertices, Track_Left, Track_Top, x_of(viewer.flight_.Steps_Flown()), Track_Bottom,
                  Played_Colour);
    for (const Lander_Record& lander : replay.landers) {
        // Taken from the recorded end states, so the marks show from the start of playing. A
        // lander still flying when the map ended has no stop to mark.
        if (lander.end.state == Game_State::Flying) continue;
        const Orvane::Colour tint{lander.colour[0], lander.colour[1], lander.colour[2], 1.0f};
        const float x = x_of(lander.steps);
        Add_Rectangle(vertices, x - Mark_Half_Width, Track_Top - 0.004f, x + Mark_Half_Width,
                      Track_Bottom + 0.004f, Orvane::Pack_Colour(tint));
    }
    viewer.bar_.Set_Vertices(Orvane::Primitive_Triangle_List, vertices.data(),
                             static_cast<std::int32_t>(vertices.size()));

    // The bar's vertices are already screen positions, so the scene's last world matrix must not
    // move them.
    renderer.Set_World_Matrix(Orvane::Matrix4{});
    renderer.Draw_Vertex_List(viewer.bar_);
    const float aspect = Game_State::Contest_Data().aspect;
    renderer.Push_Colour(0.9f, 0.9f, 0.9f, 1.0f);
    // The height is scaled up by the aspect and the width factor down by it, so letters keep their
    // shape: 1.6 gives 0.0256 of the height and a factor of 0.625. An aspect of zero falls back to
    // 1 instead of dividing by it.
    renderer.Draw_Text(viewer.Status_Text().c_str(), Track_Left, Text_Baseline, Overlay_Depth,
                       Text_Height * aspect, aspect != 0.0f ? 1.0f / aspect : 1.0f);
    renderer.Pop_Colour();
    if (!readout.empty()) {
        renderer.Push_Colour(1.0f, 1.0f, 0.85f, 1.0f);
        renderer.Draw_Text(motion.c_str(), Track_Left, Readout_Baseline, Overlay_Depth,
                           Text_Height * aspect, aspect != 0.0f ? 1.0f / aspect : 1.0f);
        renderer.Draw_Text(ending.c_str(), Track_Left, Ending_Baseline, Overlay_Depth,
                           Text_Height * aspect, aspect != 0.0f ? 1.0f / aspect : 1.0f);
        renderer.Pop_Colour();
    }
}

// Collects the .replay files of one seed, by name where the name carries a seed and by decoding
// the file where it does not. Returns false with a reason when the directory cannot be read or
// nothing matches.
bool Find_Replays_Of_Seed(const std::string& dir, std::int32_t seed,
                          std::vector<std::string>* paths, std::string* error) {
    std::vector<std::string> names;
    if (!Orvane::Platform::List_Directory(dir.c_str(), &names)) {
        *error = dir + ": cannot read the directory";
        return false;
    }
    const std::string suffix = ".replay";
    // The leading "-seed-" keeps seed 7 from matching a name that ends in "-seed-17.replay".
    const std::string seed_part = "-seed-" + std::to_string(seed) + suffix;
    paths->clear();
    std::size_t replays = 0;
    std::size_t unreadable = 0;
    for (const std::string& name : names) {
        // The length test comes first because the subtraction after it would wrap for a shorter
        // name. A file called just ".replay" is passed over as well.
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        ++replays;
        std::string path = dir;
        path += '/';
        path += name;
        if (name.find("-seed-") != std::string::npos) {
            // Named by its seed: the name decides (the file is read when it is played).
            if (name.size() > seed_part.size() &&
                name.compare(name.size() - seed_part.size(), seed_part.size(), seed_part) == 0)
                paths->push_back(path);
            // A name with another seed settles it too, so such a file is not opened and does not
            // count as unreadable.
            continue;
        }
        Replay_File replay;
        std::string ignored;
        if (!Read_Replay_File(path, &replay, &ignored)) {
            // One bad file does not stop the search; it is counted for the message at the end.
            ++unreadable;
            continue;
        }
        if (replay.seed == seed) paths->push_back(path);
    }
    if (!paths->empty()) return true;
    *error = "no replay of seed " + std::to_string(seed) + " in " + dir + " (" +
             std::to_string(replays) + " replay file" + (replays == 1 ? "" : "s") + " there";
    // The whole message then reads like "no replay of seed 7 in runs (3 replay files there, 1 of
    // them unreadable)".
    if (unreadable) *error += ", " + std::to_string(unreadable) + " of them unreadable";
    *error += ")";
    return false;
}

}  // namespace Replay
