/* The page fixture's trivial pilots: one source, a behaviour chosen when it is built
 * (-DBEHAVIOUR=n, -DLIMIT=x for the speed it holds, -DPILOT_NAME="..."). None keeps state
 * between calls but the step count. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include "quarn_ai.h"

#ifndef BEHAVIOUR
#define BEHAVIOUR 0
#endif
#ifndef LIMIT
#define LIMIT 1.0f
#endif
#ifndef PILOT_NAME
#define PILOT_NAME "Trivial"
#endif

enum {
    Drop = 0,     /* never fires */
    Sink = 1,     /* fires while falling faster than LIMIT: sinks to the floor and rests */
    Climb = 2,    /* fires always */
    Drift = 3,    /* turns a little, then holds its descent to LIMIT */
    Seek = 4,     /* steers towards the goal, holding its descent to LIMIT */
    Segfault = 5, /* sinks; on maps whose goal lies right of the start, crashes at step 300 */
    Quit = 6,     /* sinks; on maps whose goal lies below the start, exits at step 200 */
    Chatter = 7,  /* sinks and writes a line every second */
    Fidget = 8,   /* sinks and fires a step every 1.5 s: never calm for long enough to land,
                     it flies until the map's time runs out */
};

static int steps;

const char* Get_AI_Name(void) { return PILOT_NAME; }
void Set_Callback_Functions(Text_Callback text, Line_Callback line) { (void)text, (void)line; }
void Init(void) { steps = 0; }

void Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
          float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
          bool* rotate_right) {
    (void)seconds, (void)sensors, (void)fuel, (void)vx;
    ++steps;
    const int behaviour = BEHAVIOUR;
    *thrust = vy < -LIMIT;
    switch (behaviour) {
        case Drop:
            *thrust = false;
            break;
        case Climb:
            *thrust = true;
            break;
        case Drift:
            *rotate_left = steps < 8;
            break;
        case Seek: {
            const float want = goal_x > x ? -0.3f : 0.3f;
            *rotate_left = angle > want + 0.05f;
            *rotate_right = angle < want - 0.05f;
            *thrust = vy < -LIMIT || (y < goal_y + 5.0f && vy < 0.5f);
            break;
        }
        case Segfault:
            if (steps == 300 && goal_x > x) {
                fprintf(stderr, "segfault pilot: the goal is to the right, giving up\n");
                fflush(stderr);
                raise(SIGSEGV);
            }
            break;
        case Quit:
            if (steps == 200 && goal_y < y) {
                fprintf(stderr, "quitting pilot: the goal lies below\n");
                exit(3);
            }
            break;
        case Fidget:
            if (steps % 150 == 0) *thrust = true;
            break;
        case Chatter:
            if (steps % 100 == 0) fprintf(stderr, "step %d: y %.2f vy %.2f\n", steps, y, vy);
            break;
        default:
            break;
    }
}

void Cleanup(float score) { (void)score; }
