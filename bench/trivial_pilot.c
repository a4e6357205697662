/* The benchmarks' trivial pilot: its Tick returns fixed flags. */
#include "quarn_ai.h"

/* Answers the pilot calls with the least possible work: no call keeps anything for a later one,
   and Tick asks for thrust and left rotation whatever the position, sensors or fuel say. */
const char* Get_AI_Name(void) { return "Trivial"; }
void Set_Callback_Functions(Text_Callback text, Line_Callback line) { (void)text, (void)line; }
void Init(void) {}
void Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
          float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
          bool* rotate_right) {
    (void)seconds, (void)x, (void)y, (void)vx, (void)vy, (void)angle, (void)goal_x, (void)goal_y,
        (void)sensors, (void)fuel, (void)rotate_right;
    *thrust = true;
    *rotate_left = true;
}
void Cleanup(float score) { (void)score; }
