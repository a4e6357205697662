/* A pilot that flies a fixed script and draws nothing: bursts of thrust, turns to both sides
 * and quiet stretches, so that a flight shows fire, turning and falling. Its name is
 * "Scripted" and its script does not depend on what it senses. */
#include <quarn_ai.h>

static int step;

QUARN_AI_EXPORT const char* Get_AI_Name(void) { return "Scripted"; }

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
    const int n = step++;
    *thrust = (n % 40) < 22;
    *rotate_left = (n % 150) < 12;
    *rotate_right = (n % 150) >= 75 && (n % 150) < 90;
}

QUARN_AI_EXPORT void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    (void)text;
    (void)line;
}

QUARN_AI_EXPORT void Init(void) { step = 0; }

QUARN_AI_EXPORT void Cleanup(float score) { (void)score; }
