// Scripted pilots as pure functions of what they see, for flights that tests pin (the pilot's
// frame: y up). Their Tick has the plug-in's signature, so a test hands it to a lander directly.
#pragma once

#include <cmath>

namespace Test_Support {

// Never touches a control.
inline void Idle_Tick(float, float, float, float, float, float, float, float, float*, float, bool*,
                      bool*, bool*) {}

// Thrusts when the ground below is near or it falls faster than 1.5 m/s.
inline void Hover_Tick(float, float, float, float, float vy, float, float, float, float* sensors,
                       float, bool* thrust, bool*, bool*) {
    *thrust = sensors[6] < 25.0f || vy < -1.5f;
}

// Leans towards the goal and holds its height above it while fuel lasts.
inline void Homing_Tick(float, float x, float y, float vx, float vy, float angle, float goal_x,
                        float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
                        bool* rotate_right) {
    const float wanted = std::fmax(-0.4f, std::fmin(0.4f, 0.02f * (x - goal_x) + 0.1f * vx));
    *rotate_left = angle < wanted - 0.05f;
    *rotate_right = angle > wanted + 0.05f;
    *thrust =
        fuel > 0.0f && (vy < -1.0f || (y < goal_y + 20.0f && vy < 0.5f) || sensors[6] < 15.0f);
}

}  // namespace Test_Support
