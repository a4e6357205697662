/* A test pilot that computes for 300 ms of CPU time in its 30th Tick and otherwise falls like
 * dropstone: its slow call must cost it the same whatever else the machine is doing. */
#include <quarn_ai.h>

#include <time.h>

static int ticks = 0;
static volatile unsigned long sink = 0;

static double Cpu_Seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

QUARN_AI_EXPORT const char* Get_AI_Name(void) { return "Cpu burner"; }
QUARN_AI_EXPORT void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    (void)text;
    (void)line;
}
QUARN_AI_EXPORT void Init(void) { ticks = 0; }
QUARN_AI_EXPORT void Tick(float seconds, float x, float y, float vx, float vy, float angle,
                          float goal_x, float goal_y, float* sensors, float fuel, bool* thrust,
                          bool* rotate_left, bool* rotate_right) {
    (void)seconds, (void)x, (void)y, (void)vx, (void)vy, (void)angle, (void)goal_x;
    (void)goal_y, (void)sensors, (void)fuel, (void)thrust, (void)rotate_left, (void)rotate_right;
    if (++ticks != 30) return;
    const double until = Cpu_Seconds() + 0.3;
    while (Cpu_Seconds() < until) sink++;
}
QUARN_AI_EXPORT void Cleanup(float score) { (void)score; }
