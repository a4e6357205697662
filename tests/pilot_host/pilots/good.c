/* A complete pilot whose flags follow from its arguments, and which says in its log when it
 * starts and ends. With callbacks it draws a text and a line when it gets them, and in each
 * Tick as many lines as goal_x says and a text saying so. */
#include <stdio.h>

#include "quarn_ai.h"

const char* Get_AI_Name(void) { return "Good Pilot"; }

static Text_Callback draw_text = 0;
static Line_Callback draw_line = 0;

void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    if (text) text(0, 0, 1, true, 0xffffffffu, "focused");
    if (line) line(0, 0, 1, 1, true, 0xffffffffu);
    draw_text = text;
    draw_line = line;
}

void Init(void) { printf("init\n"); }

void Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
          float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
          bool* rotate_right) {
    (void)seconds, (void)y, (void)vx, (void)vy, (void)angle, (void)goal_y;
    for (int i = 0; draw_line && i < (int)goal_x; ++i)
        draw_line((float)i, 1, 2, 3, false, 0xff00ff00u);
    if (draw_text && goal_x > 0) draw_text(x, 2, 1, false, 0xffffffffu, "drawing");
    *thrust = x > 10;
    *rotate_left = sensors[3] > 50;
    *rotate_right = fuel < 0.5f;
    sensors[0] = -1; /* the pilot's own copy */
}

void Cleanup(float score) { printf("cleanup %.1f\n", score); }
