#include "contest/simulation.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "contest/debug_drawing.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/scene/components.h"
#include "engine/scene/scene_manager.h"
#include "platform/counter.h"
#include "platform/termination.h"

namespace Game_State {

using Orvane::Collision_Line;
using Orvane::Collision_Line_Component;
using Orvane::Vector3;

const Vector3 Sensor_Directions[Sensor_Count] = {
    {-Sensor_Diagonal, -Sensor_Diagonal, 0.0f},  // up-left
    {0.0f, -100.0f, 0.0f},                       // up
    {Sensor_Diagonal, -Sensor_Diagonal, 0.0f},   // up-right
    {-100.0f, 0.0f, 0.0f},                       // left
    {100.0f, 0.0f, 0.0f},                        // right
    {-Sensor_Diagonal, Sensor_Diagonal, 0.0f},   // down-left
    {0.0f, 100.0f, 0.0f},                        // down
    {Sensor_Diagonal, Sensor_Diagonal, 0.0f},    // down-right
};

namespace {

// The components every sensor ray and movement segment is tested against, in list order.
const std::vector<Collision_Line_Component*>* Arena_Components(const Contest& contest) {
    const Orvane::SceneSet* set = contest.arena_set;
    return set ? &set->collision_components : nullptr;
}

// The index of the arena's lines, current; null when every component is to be scanned.
const Flight_Index* Arena_Index(const Contest& contest) {
    Simulation_State& simulation = Simulation();
    const Orvane::SceneSet* set = contest.arena_set;
    // Without an arena set Arena_Components is null as well, so the fallback scan has nothing to
    // test: all eight sensors read 100 and a move meets no line.
    if (simulation.scan_all || set == nullptr) return nullptr;
    if (!simulation.index.Is_Current(set))
        simulation.index.Build(set, Sensor_Directions, Sensor_Count, Sensor_Hits_Per_Component);
    return &simulation.index;
}

// A pilot may leave any byte in a flag; any non-zero byte counts as true. The byte is read as
// a byte, and the flag is stored back as a proper bool.
bool Read_Flag(bool& flag) {
    // Reading a bool that holds a byte other than 0 or 1 is undefined in C++, while unsigned char
    // may inspect any object. A byte of 2 gives true and is stored back as a plain true.
    const bool value = *reinterpret_cast<const unsigned char*>(&flag) != 0;
    flag = value;
    return value;
}

void Play(Lander_Entry& lander, const char* tag) { lander.lander->player.Play(tag, false); }

// The contact at world point (x, y) met with world velocity v at `speed`, in the pilot's frame.
Contact_Record Record_Contact(const Lander_Entry& lander, float x, float y, const Vector3& v,
                              float speed) {
    Contact_Record contact;
    contact.happened = true;
    contact.time = lander.flight_time;
    contact.x = x;
    contact.y = static_cast<float>(static_cast<double>(Pilot_Frame_Flip) - y);
    contact.speed = speed;
    const double degrees_per_radian = 57.29577951308232;
    contact.heading = static_cast<float>(
        std::atan2(-static_cast<double>(v.y), static_cast<double>(v.x)) * degrees_per_radian);
    return contact;
}

}  // namespace

Simulation_State& Simulation() {
    static Simulation_State state;
    return state;
}

// Assigns over the one static object, so references from Simulation() stay valid; scan_all also
// goes back to false.
void Reset_Simulation() { Simulation() = Simulation_State{}; }

void Prepare_Flight(const Contest& contest) { Arena_Index(contest); }

double Advance_Simulation(Contest& contest, double frame_seconds) {
    const double limited = frame_seconds > Frame_Time_Ceiling ? Frame_Time_Ceiling : frame_seconds;
    double& accumulator = Simulation().step_accumulator;
    accumulator += limited;
    if (accumulator > Backlog_Limit) accumulator -= Backlog_Limit;
    // The rest below one step waits for the next frame: 0.025 s on an empty accumulator runs two
    // steps and keeps about 0.005 s.
    while (accumulator >= SIM_STEP) {
        accumulator -= SIM_STEP;
        Run_Step(contest);
    }
    return limited;
}

double Seconds_Until_Next_Step() {
    const double left = SIM_STEP - Simulation().step_accumulator;
    return left > 0.0 ? left : 0.0;
}

void Run_Step(Contest& contest) {
    Clear_Debug_Drawing();
    // Pilots in other processes are offered their Ticks first, to compute side by side.
    for (Lander_Entry& lander : contest.landers)
        if (lander.state == Flying && lander.remote) Post_Remote_Tick(contest, lander);
    for (Lander_Entry& lander : contest.landers)
        if (lander.state == Flying) Step_Lander(contest, lander);
    if (contest.arena_manager) contest.arena_manager->Update(Sim_Step_Float);
    if (contest.hud_manager) contest.hud_manager->Update(Sim_Step_Float);
}

namespace {

// Read_Sensors with the arena's index (null: the full scan).
void Read_Sensors(const Contest& contest, const Flight_Index* index, const Vector3& p,
                  float (&readings)[Sensor_Count]) {
    float nearest[Sensor_Count];
    if (index) {
        index->Nearest_Crossings(p.x, p.y, nearest);
    } else {
        const std::vector<Collision_Line_Component*>* components = Arena_Components(contest);
        for (int k = 0; k < Sensor_Count; ++k) {
            const Vector3& reach = Sensor_Directions[k];
            const Collision_Line ray{p.x, p.y, p.z, p.x + reach.x, p.y + reach.y, p.z + reach.z};
            nearest[k] = components
                             ? Nearest_Crossing_Scan(*components, ray, Sensor_Hits_Per_Component)
                             : 1.0f;
        }
    }
    for (int k = 0; k < Sensor_Count; ++k) readings[k] = nearest[k] * Sensor_Scale;
}

// The arguments of a pilot's Tick in the pilot's frame, from the lander as its step begins
// (the same conversions as the call to a library's Tick below).
Tick_Call Remote_Call(const Contest& contest, const Lander_Entry& lander, const float* sensors) {
    const Vector3& p = lander.lander->position;
    const Vector3& v = lander.velocity;
    const Vector3& goal = contest.goal_position;
    return Tick_Call{Sim_Step_Float,
                     p.x,
                     static_cast<float>(static_cast<double>(Pilot_Frame_Flip) - p.y),
                     v.x,
                     -v.y,
                     -static_cast<float>(lander.angle),
                     goal.x,
                     static_cast<float>(static_cast<double>(Pilot_Frame_Flip) - goal.y),
                     sensors,
                     static_cast<float>(lander.fuel * Pilot_Fuel_Scale)};
}

}  // namespace

void Post_Remote_Tick(const Contest& contest, Lander_Entry& lander) {
    float sensors[Sensor_Count];
    Read_Sensors(contest, Arena_Index(contest), lander.lander->position, sensors);
    lander.remote->Post(Remote_Call(contest, lander, sensors));
}

void Read_Sensors(const Contest& contest, const Lander_Entry& lander,
                  float (&readings)[Sensor_Count]) {
    Read_Sensors(contest, Arena_Index(contest), lander.lander->position, readings);
}

void Read_Sensors(const Flight_Index& index, const Lander_Entry& lander,
                  float (&readings)[Sensor_Count]) {
    const Vector3& p = lander.lander->position;
    float nearest[Sensor_Count];
    index.Nearest_Crossings(p.x, p.y, nearest);
    for (int k = 0; k < Sensor_Count; ++k) readings[k] = nearest[k] * Sensor_Scale;
}

namespace {

// A lander's step from the readings at its position (`index` null: the full scan), with the
// flags its pilot sets (`given` null) or the given ones.
void Step_From_Readings(const Contest& contest, const Flight_Index* index, Lander_Entry& lander,
                        float* sensors, const Step_Flags* given) {
    Orvane::Dynamic_Graphic_Object& sprite = *lander.lander;
    Vector3& v = lander.velocity;

    const double flight_time_before = lander.flight_time;
    lander.flight_time += SIM_STEP;

    lander.thrust = false;
    lander.rotate_left = false;
    lander.rotate_right = false;

    // Only the pilot's call is timed.
    const Vector3 p = sprite.position;
    const Vector3 goal = contest.goal_position;
    std::int64_t t0 = 0;
    std::int64_t t1 = 0;
    if (given) {
        // Flags decided by the caller: no pilot is asked and no call is timed.
        lander.thrust = given->thrust;
        lander.rotate_left = given->rotate_left;
        lander.rotate_right = given->rotate_right;
    } else if (lander.remote) {
        // A pilot in another process: the call says what it is charged. One that failed in
        // the call crashes where it is, as if the step had not begun.
        const Tick_Call call = Remote_Call(contest, lander, sensors);
        std::int64_t charged = 0;
        const bool answered = lander.remote->Tick(call, &lander.thrust, &lander.rotate_left,
                                                  &lander.rotate_right, &charged);
        if (charged > lander.longest_tick) lander.longest_tick = charged;
        if (!answered) {
            lander.flight_time = flight_time_before;
            lander.thrust = lander.rotate_left = lander.rotate_right = false;
            lander.state = Crashed;
            Play(lander, "explode");
            return;
        }
    } else {
        // Marked as a pilot call around the timing, so a signal can end a Tick that hangs.
        const Orvane::Platform::Pilot_Call_Scope in_pilot;
        Orvane::Read_Counter(&t0);
        lander.Tick(Sim_Step_Float, p.x,
                    static_cast<float>(static_cast<double>(Pilot_Frame_Flip) - p.y), v.x, -v.y,
                    -static_cast<float>(lander.angle), goal.x,
                    static_cast<float>(static_cast<double>(Pilot_Frame_Flip) - goal.y), sensors,
                    static_cast<float>(lander.fuel * Pilot_Fuel_Scale), &lander.thrust,
                    &lander.rotate_left, &lander.rotate_right);
        Orvane::Read_Counter(&t1);
        // Two's-complement difference: a counter that jumps cannot overflow the subtraction.
        const auto took = static_cast<std::int64_t>(static_cast<std::uint64_t>(t1) -
                                                    static_cast<std::uint64_t>(t0));
        if (took > lander.longest_tick) lander.longest_tick = took;
    }

    const bool thrust = Read_Flag(lander.thrust);
    const bool rotate_left = Read_Flag(lander.rotate_left);
    const bool rotate_right = Read_Flag(lander.rotate_right);

    lander.calm_time += SIM_STEP;

    v.y = static_cast<float>(v.y + Gravity_Per_Step);

    if (rotate_left) {
        lander.angle -= Rotation_Per_Step;
        sprite.Set_Rotation(0.0f, 0.0f, static_cast<float>(lander.angle));
    }
    if (rotate_right) {
        lander.angle += Rotation_Per_Step;
        sprite.Set_Rotation(0.0f, 0.0f, static_cast<float>(lander.angle));
    }

    if (thrust) {
        if (lander.fuel > 0.0) {
            lander.fuel -= Fuel_Per_Step;
            const double a = lander.angle + Thrust_Angle_Offset;
            std::uint64_t bits = 0;
            std::memcpy(&bits, &a, sizeof bits);
            if (!lander.thrust_direction_known || bits != lander.thrust_direction_bits) {
                lander.thrust_direction_known = true;
                lander.thrust_direction_bits = bits;
                lander.thrust_sin = std::sin(a);
                lander.thrust_cos = std::cos(a);
            }
            v.y = v.y - static_cast<float>(lander.thrust_sin * Thrust_Per_Step);
            v.x = v.x - static_cast<float>(lander.thrust_cos * Thrust_Per_Step);
            lander.calm_time = 0.0;
        } else {
            lander.thrust = false;
        }
    }

    if (std::fabs(v.x) > Calm_Speed_Limit) lander.calm_time = 0.0;
    if (std::fabs(v.y) > Calm_Speed_Limit) lander.calm_time = 0.0;

    // The straight move of this step, in single precision.
    const Vector3 q{p.x + v.x * Sim_Step_Float, p.y + v.y * Sim_Step_Float,
                    p.z + v.z * Sim_Step_Float};
    const Collision_Line segment{p.x, p.y, p.z, q.x, q.y, q.z};

    // Every component is tested, also after a contact: each adds its speed and may set the
    // state and the position again, with the velocity the previous contact left.
    // The index names the components a move can touch, in list order; any other component
    // reports nothing for it.
    bool touched = false;
    auto resolve = [&](const Collision_Line_Component* component) {
        Orvane::Line_Contact contact;
        float normal[2] = {0.0f, 0.0f};
        if (!component->Find_First_Hit(segment, nullptr, &contact, normal)) return;
        touched = true;
        const Vector3& h = contact.contact_point;
        const Vector3& e = contact.bounce_end;
        const float speed = std::sqrt(v.x * v.x + v.y * v.y);
        lander.impact_speed_total += speed;
        const Contact_Record record = Record_Contact(lander, h.x, h.y, v, speed);
        if (!lander.hardest_contact.happened || speed > lander.hardest_contact.speed)
            lander.hardest_contact = record;
        if (speed >= Crash_Speed) {
            sprite.position = {h.x, h.y, 0.0f};
            lander.state = Crashed;
            lander.crash_contact = record;
            Play(lander, "explode");
        } else if (normal[1] < 0.0f && lander.calm_time > Landing_Calm_Time) {
            sprite.position = {h.x, h.y, 0.0f};
            lander.state = Landed;
            lander.landing_time = lander.flight_time;
            Play(lander, "idle");
        }
        v.x = Bounce_Scale * (Bounce_Keep * (e.x - h.x));
        v.y = Bounce_Scale * (Bounce_Keep * (e.y - h.y));
        v.z = 0.0f;
    };
    if (const std::vector<Collision_Line_Component*>* components = Arena_Components(contest)) {
        const std::int32_t* positions = nullptr;
        int count = 0;
        if (index && index->Contact_Candidates(segment, &positions, &count)) {
            for (int i = 0; i < count; ++i)
                resolve((*components)[static_cast<std::size_t>(positions[i])]);
        } else {
            for (const Collision_Line_Component* component : *components) resolve(component);
        }
    }
    if (!touched) sprite.position = q;

    if (lander.state == Flying && lander.thrust != lander.thrust_shown) {
        Play(lander, lander.thrust ? "fire" : "idle");
        lander.thrust_shown = lander.thrust;
    }
}

}  // namespace

void Step_Lander(const Contest& contest, Lander_Entry& lander) {
    const Flight_Index* index = Arena_Index(contest);
    float sensors[Sensor_Count];
    Read_Sensors(contest, index, lander.lander->position, sensors);
    Step_From_Readings(contest, index, lander, sensors, nullptr);
}

void Step_Lander_Carrying_Readings(const Contest& contest, const Flight_Index& index,
                                   Lander_Entry& lander, float (&readings)[Sensor_Count]) {
    Step_From_Readings(contest, &index, lander, readings, nullptr);
    Read_Sensors(index, lander, readings);
}

void Step_Lander_With_Flags(const Contest& contest, const Flight_Index& index, Lander_Entry& lander,
                            float (&readings)[Sensor_Count], Step_Flags flags) {
    Step_From_Readings(contest, &index, lander, readings, &flags);
    Read_Sensors(index, lander, readings);
}

}  // namespace Game_State
