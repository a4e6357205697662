/* The speed benchmarks' fixture: four small pilots of a few comparisons each, built from this
 * file with FIXTURE_PILOT 0 to 3. On seeds 1001-1100 their flights last about 10 s on average;
 * what they do is not meant to be good, only cheap and varied. */
#include "quarn_ai.h"

#ifndef FIXTURE_PILOT
#error "build with FIXTURE_PILOT defined as 0, 1, 2 or 3"
#endif

enum { Up_Left, Up, Up_Right, Left, Right, Down_Left, Down, Down_Right };

const char* Get_AI_Name(void) {
    static const char* const names[] = {"Fixture Stone", "Fixture Brake", "Fixture Wall",
                                        "Fixture Drift"};
    return names[FIXTURE_PILOT];
}
void Set_Callback_Functions(Text_Callback text, Line_Callback line) { (void)text, (void)line; }
void Init(void) {}
void Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
          float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
          bool* rotate_right) {
    (void)seconds, (void)x, (void)y, (void)angle, (void)goal_x, (void)goal_y;
#if FIXTURE_PILOT == 0
    /* Falls. */
    (void)vx, (void)vy, (void)sensors, (void)fuel, (void)thrust, (void)rotate_left,
        (void)rotate_right;
#elif FIXTURE_PILOT == 1
    /* Brakes a fast fall. */
    (void)vx, (void)sensors, (void)rotate_left, (void)rotate_right;
    *thrust = vy < -2.0f && fuel > 0.0f;
#elif FIXTURE_PILOT == 2
    /* Brakes near the floor while it has most of its fuel, turns away from a wall on the
     * left. */
    (void)vx, (void)rotate_right;
    *thrust = sensors[Down] < 40.0f && vy < -2.0f && fuel > 0.7f;
    *rotate_left = sensors[Left] < 20.0f;
#else
    /* Brakes a fall and leans against a drift to the left. */
    *thrust = vy < -3.0f && fuel > 0.5f;
    *rotate_right = vx < -0.5f;
    (void)sensors, (void)rotate_left;
#endif
}
void Cleanup(float score) { (void)score; }
