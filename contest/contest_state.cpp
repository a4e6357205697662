/*
 * Drives a contest from frame to frame: the flight is advanced, the end of the map is judged from
 * its result, and an ended map is reported before the next cave and pilots replace it. The free
 * functions work on the shared contest data, so a map can be flown without the state object, which
 * adds input, drawing and `finished`. The scene sets must exist before a cave starts, and pilots,
 * terrain and HUD must leave them before they are destroyed.
 */
#include "contest/contest_state.h"

#include "contest/contest_camera.h"
#include "contest/debug_drawing.h"
#include "contest/map_schedule.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "media/input.h"
#include "media/renderer.h"

namespace Game_State {

namespace {

const char Level_File[] = "not existy";  // no such file: both sets start empty
const char Map_List_File[] = "map_list.txt";
const char Results_File[] = "results.txt";

Orvane::SceneSet* Create_Set(Orvane::SceneManager* manager, const char* name) {
    Orvane::SceneSet* set = manager->Create_Scene_Set(Level_File, name);
    set->visible = true;
    set->active = true;
    return set;
}

}  // namespace

// An empty lander list gives false, so a map that loaded no pilot starts its end countdown on the
// first frame.
bool Any_Lander_Flying(const Contest& contest) {
    for (const Lander_Entry& lander : contest.landers) {
        if (lander.state == Flying) return true;
    }
    return false;
}

double Fly_Frame(Contest& contest, double frame_seconds) {
    const double limited = Advance_Simulation(contest, frame_seconds);
    // Comes after the steps, because a step empties the line buffers when it begins; shown
    // earlier, the lines would be those of the previous frame.
    Show_Debug_Lines();
    return limited;
}

Map_End End_Of_Map(Contest& contest, double limited_seconds, bool skip) {
    if (skip) return Map_End::Skipped;
    if (Any_Lander_Flying(contest)) return Map_End::Going_On;
    // The frame in which the last lander stops already counts. From 3.0 with frames of 0.5 s, the
    // sixth such frame reaches 0.0 and returns Completed.
    contest.map_end_countdown -= limited_seconds;
    return contest.map_end_countdown <= 0.0 ? Map_End::Completed : Map_End::Going_On;
}

Orvane::Renderer& Renderer_Of(const Contest& contest) {
    return contest.context ? *contest.context : Orvane::The_Renderer();
}

void Write_Current_Map_Report(Contest& contest, const Terrain_State& terrain, bool completed) {
    const Map_Schedule& schedule = contest.schedule;
    // Seed 0 stands in when `current` is outside the schedule, which keeps the array access in
    // range.
    const int seed = (schedule.current >= 0 && schedule.current < schedule.count)
                         ? schedule.seeds[schedule.current]
                         : 0;
    Write_Map_Report(contest.results, seed, contest.goal_position, terrain.lander_start,
                     contest.landers, completed);
    Check_Report_Written();
}

void Set_Up_Contest_Scene(Orvane::Renderer* context) {
    Contest& contest = Contest_Data();
    // Stored before anything is measured, since Renderer_Of reads it to choose the renderer.
    contest.context = context;
    contest.hud_manager->screen_space = true;

    contest.arena_set = Create_Set(contest.arena_manager, "arena");

    const Orvane::Renderer& renderer = Renderer_Of(contest);
    const std::int32_t width = renderer.Screen_Width();
    const std::int32_t height = renderer.Screen_Height();
    // A zero dimension leaves the earlier ratio in place instead of dividing by it. An 800 x 600
    // screen gives 0.00125 here and an aspect of about 1.333.
    if (width != 0) contest.inverse_width = static_cast<float>(1.0 / width);
    if (height != 0) contest.inverse_height = static_cast<float>(1.0 / height);
    contest.aspect = static_cast<float>(static_cast<double>(width) / height);
    contest.arena_manager->Set_View_Box(0.0f, 0.0f, 1.0f, 1.0f, contest.aspect);

    contest.hud_set = Create_Set(contest.hud_manager, "hud");
    Orvane::The_Camera_View().Set_Follow_Callback(&Camera_Callback);

    // Last, because the HUD objects go into both sets and are sized with the aspect computed
    // above.
    Set_Up_HUD(HUD(), contest);
}

void Tear_Down_Contest_Scene() {
    Contest& contest = Contest_Data();
    contest.context = nullptr;

    // Must precede the destruction of the sets, which deletes the objects they still list; the HUD
    // objects are process-wide and not the sets' to delete.
    Release_HUD(HUD());
    Orvane::The_Camera_View().Reset_View();

    contest.arena_manager->Destroy_Scene_Sets();
    contest.hud_manager->Destroy_Scene_Sets();
    contest.arena_set = nullptr;
    contest.hud_set = nullptr;
}

void Start_Cave(int seed) {
    Contest& contest = Contest_Data();
    Clear_Debug_Drawing();
    Generate_Terrain(seed);
    Add_Terrain_To_Arena(contest.arena_set);
    Prepare_Flight(contest);
    contest.goal_position = Terrain().goal_position;
}

// Needs a lander object already created. The cached thrust sine and cosine may stay, as they are
// stored with the bits of the angle they belong to.
void Reset_Lander_To_Start(Lander_Entry& lander, const Orvane::Vector3& start) {
    lander.lander->position = start;
    lander.lander->player.Play("idle", true);
    lander.state = Flying;
    lander.flight_time = 0.0;
    lander.fuel = Full_Tank;
    lander.impact_speed_total = 0.0;
    lander.longest_tick = 0;
    lander.thrust = false;
    lander.thrust_shown = false;
    lander.rotate_left = false;
    lander.rotate_right = false;
    lander.velocity = {0.0f, 0.0f, 0.0f};
    lander.angle = 0.0;
    lander.lander->Set_Rotation(0.0f, 0.0f, 0.0f);
    lander.score = 0.0f;
    lander.calm_time = 0.0;
    lander.crash_contact = Contact_Record{};
    lander.hardest_contact = Contact_Record{};
    lander.landing_time = -1.0;
}

void Test_Brain_State::Enter(Orvane::Renderer* context) {
    Set_Up_Contest_Scene(context);
    Contest& contest = Contest_Data();
    // Read before Start_Map, which indexes the seeds with `current` unchecked.
    Read_Map_Schedule(Map_List_File, &contest.schedule);
    Start_Map();
    Open_Report(Results_File);
}

void Test_Brain_State::Start_Map() {
    Contest& contest = Contest_Data();
    // The cave comes first: generating it sets the start position that the landers are moved to
    // below.
    Start_Cave(contest.schedule.seeds[contest.schedule.current]);
    Load_All_Plugins(contest, HUD(), Renderer_Of(contest));
    for (Lander_Entry& lander : contest.landers)
        Reset_Lander_To_Start(lander, Terrain().lander_start);
    contest.map_end_countdown = Map_End_Delay;
}

void Test_Brain_State::Advance_Map() {
    Map_Schedule& schedule = Contest_Data().schedule;
    // With three maps, `current` goes from 2 to 3 after the last one; nothing is reloaded then,
    // and that map's landers and terrain stay until Exit.
    schedule.current += 1;
    if (schedule.current < schedule.count) {
        Start_Map();
    } else {
        finished = true;
    }
}

void Test_Brain_State::Update(double seconds) {
    Contest& contest = Contest_Data();

    Orvane::Poll_Keyboard();
    Orvane::Poll_Mouse();
    // The rest of the frame still runs, so a map that ends in this same frame is reported.
    if (Orvane::Key_Down(Orvane::Key_Escape)) finished = true;
    if (Orvane::Key_Pressed(Orvane::Key_Space)) {
        Focus_Next_Lander(contest, HUD(), Renderer_Of(contest));
    }
    if (Orvane::Key_Pressed(Orvane::Key_C)) Toggle_Camera_Mode();
    const std::int32_t wheel = Orvane::Mouse_Wheel();
    // The wheel is tested together with X before V, so at most one zoom step happens per frame,
    // and zooming in wins when both are asked for.
    if (wheel > 0 || Orvane::Key_Pressed(Orvane::Key_X)) {
        Zoom_In();
    } else if (wheel < 0 || Orvane::Key_Pressed(Orvane::Key_V)) {
        Zoom_Out();
    }

    const double limited = Fly_Frame(contest, seconds);
    const Map_End end = End_Of_Map(contest, limited, Orvane::Key_Pressed(Orvane::Key_Grave));
    if (end != Map_End::Going_On) {
        // Must come before Advance_Map, which moves `current` on and, if a map remains, reloads
        // the pilots whose results are written here.
        Write_Current_Map_Report(contest, Terrain(), end == Map_End::Completed);
        Advance_Map();
    }

    if (!contest.draws_picture) return;
    Orvane::Renderer& renderer = Renderer_Of(contest);
    Orvane::Camera_View& view = Orvane::The_Camera_View();
    view.Start_Frame();
    view.Render_Scene(renderer, contest.arena_manager);
    view.Render_Scene(renderer, contest.hud_manager);
    view.Flush(renderer);
}

void Test_Brain_State::Exit() {
    Contest& contest = Contest_Data();
    // The total needs the report file still open, so it is written before Close_Report.
    Write_Running_Total(contest.results);
    Close_Report();

    // Pilots and terrain leave the arena set before the teardown destroys it; otherwise their
    // objects would be deleted along with the set.
    Unload_All_Plugins(contest);
    Remove_Terrain();
    Tear_Down_Contest_Scene();
}

}  // namespace Game_State
