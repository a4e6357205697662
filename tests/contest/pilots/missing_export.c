/* A library with four of the five exports: Cleanup is missing, so it is no pilot. */
#include <quarn_ai.h>

#include "pilot_log.h"

QUARN_AI_EXPORT const char* Get_AI_Name(void) { return "Missing Cleanup"; }

QUARN_AI_EXPORT void Tick(float seconds, float x, float y, float vx, float vy, float angle,
                          float goal_x, float goal_y, float* sensors, float fuel, bool* thrust,
                          bool* rotate_left, bool* rotate_right) {
    (void)seconds;
    (void)x;
    (void)y;
    (void)vx;
    (void)vy;
    (void)angle;
    (void)goal_x;
    (void)goal_y;
    (void)sensors;
    (void)fuel;
    (void)thrust;
    (void)rotate_left;
    (void)rotate_right;
}

QUARN_AI_EXPORT void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    (void)text;
    (void)line;
    Pilot_Log("callbacks");
}

QUARN_AI_EXPORT void Init(void) { Pilot_Log("init"); }
