// The fixed-step flight. Every frame's time (limited to 0.5 s) feeds a process-wide
// accumulator that runs zero or more steps of 0.01 s. A step clears the pilots' debug
// drawing, flies every lander that is still Flying (eight ray sensors against the arena's
// collision lines, the pilot's Tick timed between two counter readings, rotation, gravity,
// thrust, a straight move, contacts resolved as bounce, landing or crash), then updates both
// scene managers by one step, which advances every animation.
//
// The arithmetic is exact to the last bit: single-precision constants are used with their
// widened values, and each statement keeps its own precision (see simulation.cpp). A step
// allocates nothing and reads no file.
#pragma once

#include "contest/contest.h"
#include "contest/flight_index.h"
#include "platform/types.h"

namespace Game_State {

// --- Flight constants (all exact) -------------------------------------------------------
constexpr float Sim_Step_Float = 0.01f;                     // first Tick argument; scene update
constexpr double SIM_STEP = Sim_Step_Float;                 // 0.009999999776482582: time per step
constexpr double Frame_Time_Ceiling = 0.5;                  // longer frames count as 0.5 s
constexpr double Backlog_Limit = 10.0;                      // a larger backlog loses 10 s at once
constexpr double Gravity_Per_Step = 0.016300000250339508;   // single-precision 0.0163
constexpr double Rotation_Per_Step = 0.031415899297799914;  // radians per turning step
constexpr double Thrust_Per_Step = 0.08149999817833303;     // velocity change per step
constexpr double Thrust_Angle_Offset = 1.570795;            // added to the angle
constexpr double Fuel_Per_Step = 0.025;                     // burnt by a thrusting step
constexpr double Full_Tank = 100.0;
constexpr float Calm_Speed_Limit = 2.0f;   // per velocity component
constexpr double Landing_Calm_Time = 3.0;  // calm_time must exceed it to land
constexpr float Crash_Speed = 10.0f;       // a contact this fast or faster crashes
constexpr float Bounce_Keep = 0.25f;       // velocity after a contact:
constexpr float Bounce_Scale = 100.0f;     //   100 x (0.25 x mirrored displacement)
constexpr float Sensor_Scale = 100.0f;     // reading = nearest fraction x 100
constexpr int Sensor_Count = 8;
constexpr int Sensor_Hits_Per_Component = 10;  // fractions taken per ray and component
constexpr double Pilot_Fuel_Scale = 0.01;      // the pilot sees fuel x 0.01

// The single-precision 70.71038 (not 100 / sqrt 2): diagonal rays are slightly short.
constexpr float Sensor_Diagonal = 70.71038055419922f;

// End of each sensor ray relative to the lander, in world units (fixed in the world, not
// turning with the lander), in the order up-left, up, up-right, left, right, down-left,
// down, down-right of the pilot's frame.
extern const Orvane::Vector3 Sensor_Directions[Sensor_Count];

// --- Process-wide state -----------------------------------------------------------------
struct Simulation_State {
    double step_accumulator = 0.0;  // never reset between maps
    // True: sensors and contacts test every line of every component, in list order (the
    // reference the index is checked against). False: they go through the index, with the
    // same results.
    bool scan_all = false;
    Flight_Index index;  // of the arena set's lines; rebuilt when they change
};
Simulation_State& Simulation();
// The accumulator back to 0, the index dropped (tests; a contest never does this).
void Reset_Simulation();
// Builds the index of the contest's arena set's collision lines now, so that the next step
// need not (a map start calls it once its cave is in the arena).
void Prepare_Flight(const Contest& contest);

// --- The flight -------------------------------------------------------------------------
// Limits the frame time to 0.5 s, feeds the accumulator (a backlog above 10 s loses 10 s)
// and runs a step for every whole SIM_STEP in it. Returns the limited frame time, which is
// also what the end-of-map countdown takes off.
double Advance_Simulation(Contest& contest, double frame_seconds);

// How long until the accumulator holds a whole step (0 when it already does).
double Seconds_Until_Next_Step();

// One step for the whole map: debug drawing cleared, every Flying lander in load order, then
// the contest's arena and HUD scene managers updated by one step.
void Run_Step(Contest& contest);

// One step for one Flying lander of the contest (it must have its lander object and its
// Tick). Contacts are tested against every collision component of the contest's arena set, in
// list order.
void Step_Lander(const Contest& contest, Lander_Entry& lander);

// Step_Lander against a given index, with the sensor readings carried from step to step, for
// callers that fly many steps of a lander in one cave and keep each step's readings: on entry
// `readings` holds what Read_Sensors gives at the lander's position, and on return what it
// gives where the step left the lander (also when the flight ended in it), which is what the
// next step's pilot will see. The sensors are read once a step instead of twice, and the lander
// ends exactly as Step_Lander would leave it. `index` must be built from the contest's arena
// set as it is now (the process-wide index and Simulation().scan_all are not used).
void Step_Lander_Carrying_Readings(const Contest& contest, const Flight_Index& index,
                                   Lander_Entry& lander, float (&readings)[Sensor_Count]);

// The flags of one step, as a pilot's Tick sets them.
struct Step_Flags {
    bool thrust = false;
    bool rotate_left = false;
    bool rotate_right = false;
};

// Step_Lander_Carrying_Readings with the step's flags handed in instead of asked of the
// lander's pilot, for callers that decide them themselves: no pilot is called, and the lander
// ends exactly as it would had its pilot's Tick set these flags and been charged nothing (its
// longest call stays as it was).
void Step_Lander_With_Flags(const Contest& contest, const Flight_Index& index, Lander_Entry& lander,
                            float (&readings)[Sensor_Count], Step_Flags flags);

// Offers a remote pilot (Lander_Entry::remote) the Tick its Flying lander's next step makes.
void Post_Remote_Tick(const Contest& contest, Lander_Entry& lander);

// The eight readings from the lander's position against the contest's arena: 100 where no
// line lies within reach, otherwise 100 x the nearest crossing fraction along the ray.
void Read_Sensors(const Contest& contest, const Lander_Entry& lander,
                  float (&readings)[Sensor_Count]);
// The same through a given index, built from the arena's lines as they are now.
void Read_Sensors(const Flight_Index& index, const Lander_Entry& lander,
                  float (&readings)[Sensor_Count]);

}  // namespace Game_State
