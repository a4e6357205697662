/* A pilot without Init. */
#include "quarn_ai.h"

const char* Get_AI_Name(void) { return "No Init"; }
void Set_Callback_Functions(Text_Callback text, Line_Callback line) { (void)text, (void)line; }
void Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
          float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
          bool* rotate_right) {
    (void)seconds, (void)x, (void)y, (void)vx, (void)vy, (void)angle, (void)goal_x, (void)goal_y,
        (void)sensors, (void)fuel, (void)thrust, (void)rotate_left, (void)rotate_right;
}
void Cleanup(float score) { (void)score; }
