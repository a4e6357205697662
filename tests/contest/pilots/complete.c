/* A pilot with all five exports that logs every call. Its name depends on its file name:
 * one containing "nullname" returns a null name, one containing "longname" a name of 300
 * characters; any other is "Pilot <file name>". */
#include <quarn_ai.h>

#include "pilot_log.h"

static char name[600];

QUARN_AI_EXPORT const char* Get_AI_Name(void) {
    const char* file = Pilot_File_Name();
    if (strstr(file, "nullname")) return NULL;
    if (strstr(file, "longname")) {
        memset(name, 'L', 300);
        name[300] = '\0';
        return name;
    }
    snprintf(name, sizeof name, "Pilot %s", file);
    return name;
}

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
    if (text || line) {
        Pilot_Log("callbacks %p %p", (void*)text, (void*)line);
    } else {
        Pilot_Log("callbacks none");
    }
}

QUARN_AI_EXPORT void Init(void) { Pilot_Log("init"); }

QUARN_AI_EXPORT void Cleanup(float score) { Pilot_Log("cleanup %.2f", (double)score); }
