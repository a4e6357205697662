// The contest's process-wide data: the map schedule, the two scene managers and their sets,
// the screen ratios, the lander list (one Lander_Entry per loaded pilot), the focus, the goal,
// the end-of-map countdown and the report file. One contest per process; Reset_Contest()
// puts everything back as at program start (tests).
#pragma once

#include "quarn_ai.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "contest/map_schedule.h"
#include "platform/shared_library.h"
#include "platform/types.h"

namespace Orvane {
class Renderer;
class SceneManager;
class SceneSet;
class Dynamic_Graphic_Object;
}  // namespace Orvane

namespace Game_State {

constexpr int Name_Capacity = 256;  // file and pilot names keep 255 characters
constexpr std::uint32_t No_Lander = 0xFFFFFFFFu;

enum Lander_State : std::int32_t { Flying = 0, Crashed = 1, Landed = 2 };

// The pilot's frame is the world's turned upside down about this line: pilot y = 500 - world
// y, for what a pilot sees (its position, the goal) and for what it draws.
constexpr float Pilot_Frame_Flip = 500.0f;

// The contest camera's two modes (contest/contest_camera.h); the HUD shows the goal arrow in
// follow mode only.
constexpr int Camera_Follow = 1;
constexpr int Camera_Overview = 2;

// Copies at most Name_Capacity - 1 characters of `text` into `out` and always terminates it;
// a null text gives "". Every file and pilot name the harness keeps goes through here.
void Copy_Name(char (&out)[Name_Capacity], const char* text);

// The arguments the contest passes to a pilot's Tick (the pilot's frame).
struct Tick_Call {
    float seconds, x, y, vx, vy, angle, goal_x, goal_y;
    const float* sensors;  // eight readings
    float fuel;
};

// A pilot that runs in another process (the batch runner's referee). The contest calls it
// where it would call the library's exports, in the same order; how the call crosses to the
// other process, and what the pilot may do there, is the implementation's business.
class Remote_Pilot {
public:
    virtual ~Remote_Pilot() = default;
    // Get_AI_Name: its text (null counts as the empty name), valid until the next call.
    virtual const char* Get_AI_Name() = 0;
    // Set_Callback_Functions: the harness's drawing callbacks (true) or two nulls (false).
    virtual void Set_Focus(bool focused) = 0;
    virtual void Init() = 0;
    // The step's Tick, offered before the step flies any lander, so that a pilot elsewhere
    // may start on it at once (landers never interact: a lander's Tick arguments are known
    // when its step begins). The Tick call that follows is the same call.
    virtual void Post(const Tick_Call& call) { (void)call; }
    // Tick. Sets the three flags and `*charged`, the counter ticks the call is charged. False
    // when the pilot failed in the call: its lander then crashes where it is, that step
    // taken back.
    virtual bool Tick(const Tick_Call& call, bool* thrust, bool* rotate_left, bool* rotate_right,
                      std::int64_t* charged) = 0;
    virtual void Cleanup(float score) = 0;
};

struct Lander_Entry;

// One contact of a lander with rock, in the pilot's frame (x as in the world, y = 500 - world
// y, so y grows upwards), for telling why a flight ended. Nothing here feeds the flight or
// its score.
struct Contact_Record {
    bool happened = false;
    double time = 0.0;  // the lander's flight time after the step of the contact, seconds
    float x = 0.0f;     // the contact point
    float y = 0.0f;
    float speed = 0.0f;    // metres per second, the speed the contact was judged by
    float heading = 0.0f;  // direction of travel into the contact, degrees counter-clockwise
                           // from +x (straight down is -90), in (-180, 180]
};

// Opens the pilots of a line-up as remote pilots instead of loading their libraries.
class Remote_Pilot_Source {
public:
    virtual ~Remote_Pilot_Source() = default;
    // True with entry->remote (owned by the source) and entry->file_name set; false when the
    // file is no usable pilot for this map (it is then passed over, as the loader does).
    virtual bool Open(const std::string& file, std::uint32_t number, Lander_Entry* entry) = 0;
};

// One loaded pilot, its lander's flight state and its score.
struct Lander_Entry {
    Orvane::Platform::Library_Handle module = nullptr;
    Quarn_AI::Get_AI_Name_Function Get_AI_Name = nullptr;
    Quarn_AI::Tick_Function Tick = nullptr;
    Quarn_AI::Set_Callback_Functions_Function Set_Callback_Functions = nullptr;
    Quarn_AI::Init_Function Init = nullptr;
    Quarn_AI::Cleanup_Function Cleanup = nullptr;
    Remote_Pilot* remote = nullptr;  // set: the pilot runs elsewhere and the five above are null
    std::int32_t state = Flying;
    char file_name[Name_Capacity] = {};
    double flight_time = 0.0;
    double fuel = 100.0;  // percent of a full tank; a thrusting step burns 0.025
    double impact_speed_total = 0.0;
    std::int64_t longest_tick = 0;                     // performance-counter ticks
    Orvane::Dynamic_Graphic_Object* lander = nullptr;  // owned; in the arena set
    bool thrust = false;
    bool thrust_shown = false;
    bool rotate_left = false;
    bool rotate_right = false;
    Orvane::Vector3 velocity{0, 0, 0};  // metres (world units) per second, world frame (y down)
    double angle = 0.0;                 // radians, clockwise on screen; 0 is upright
    float score = 0.0f;
    double calm_time = 0.0;
    // The sine and cosine of the thrust direction last computed and the bits of the angle they
    // belong to (angle plus the thrust's offset), so that a steady angle needs them once.
    bool thrust_direction_known = false;
    std::uint64_t thrust_direction_bits = 0;
    double thrust_sin = 0.0, thrust_cos = 0.0;
    // How the flight met the rock: the contact that crashed it (the last one, where the lander
    // was left; none when it crashed because its pilot failed), the hardest contact (the
    // earliest of the fastest) and the flight time at which it landed (negative: not landed).
    Contact_Record crash_contact;
    Contact_Record hardest_contact;
    double landing_time = -1.0;
};

// Which pilots a map start loads. The program loads every usable pilot of the working
// directory. A batch run may fly a subset (`files`, in the order given), or a few landers of a
// larger contest on their own: then `first_number` is the number the first of them has in the
// whole contest and `contest_size` the number of landers there, which decide the colours and
// whether one of them holds the focus at the map start (lander 0 of the whole contest does).
struct Pilot_Lineup {
    std::vector<std::string> files;         // empty: every usable pilot of "."
    std::uint32_t first_number = 0;         // contest number of files[0]
    std::uint32_t contest_size = 0;         // 0: as many as were loaded
    Remote_Pilot_Source* remote = nullptr;  // set: the files are opened there, never loaded here
};

struct Contest {
    Map_Schedule schedule;
    Orvane::Renderer* context = nullptr;            // saved by Enter, cleared by Exit
    Orvane::SceneManager* arena_manager = nullptr;  // world space; process-wide instances
    Orvane::SceneManager* hud_manager = nullptr;    // screen space
    Orvane::SceneSet* arena_set = nullptr;
    Orvane::SceneSet* hud_set = nullptr;
    float inverse_width = 1.0f;
    float inverse_height = 1.0f;
    float aspect = 1.0f;
    std::vector<Lander_Entry> landers;  // load order = lander number
    std::uint32_t focused_lander = No_Lander;
    Orvane::Vector3 goal_position{0, 0, 0};
    double map_end_countdown = 0.0;
    std::FILE* results = nullptr;   // null when results.txt could not be created
    Pilot_Lineup lineup;            // every pilot of "." unless a batch run chose others
    bool draws_picture = true;      // false: frames draw nothing (nobody sees them)
    const char* results_path = "";  // the report's file name, for what stderr says about it
    bool results_failed = false;    // a failed write was reported (said once per contest)
};

// The process-wide contest data.
Contest& Contest_Data();
// Back to program start (does not unload pilots or close files: callers do that first).
// Both managers lose their scene sets, which deletes the objects still in them: the terrain,
// the HUD and the landers must have left them before.
void Reset_Contest();

}  // namespace Game_State
