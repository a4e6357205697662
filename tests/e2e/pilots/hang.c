/* A pilot whose first Tick never returns: it leaves the file "ticking" in the working directory,
 * then sleeps through every signal it is woken by. */
#include <quarn_ai.h>
#include <stdio.h>
#include <unistd.h>

QUARN_AI_EXPORT const char* Get_AI_Name(void) { return "Hang"; }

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
    FILE* marker = fopen("ticking", "w");
    if (marker) fclose(marker);
    for (;;) pause();
}

QUARN_AI_EXPORT void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    (void)text;
    (void)line;
}

QUARN_AI_EXPORT void Init(void) {}

QUARN_AI_EXPORT void Cleanup(float score) { (void)score; }
