/* Quarn Lander pilot interface: the one header a pilot author includes.
 *
 * A pilot is a shared library that exports these five functions with C linkage:
 *   Get_AI_Name, Tick, Set_Callback_Functions, Init, Cleanup.
 * The harness loads every such library in its working directory afresh for every map, calls
 * Init once after loading, Tick once per 0.01 s step while the lander flies, and Cleanup with
 * the map's score before unloading. All calls come on one thread.
 *
 * Frame of reference seen by the pilot: x to the right, y UP (the harness passes 500 minus its
 * own downward y), vertical speed and angle negated accordingly. Angle 0 is upright; a positive
 * angle is turned counter-clockwise.
 *
 * Usable from C and C++. In C++ the declarations live in namespace Quarn_AI; the exported symbols
 * keep their plain names either way. Build with cmake/QuarnPilot.cmake (quarn_add_pilot). */
#ifndef QUARN_AI_H
#define QUARN_AI_H

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdbool.h>
#include <stdint.h>
#endif

#if defined(_WIN32)
#define QUARN_AI_EXPORT __declspec(dllexport)
#else
#define QUARN_AI_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
namespace Quarn_AI {
extern "C" {
#endif

/* Debug text: at (x, y) with the given scale. screen_space true: x, y in back-buffer pixels, y
 * down, at the text's baseline. False: in the pilot's world frame (metres, y up); a scale of 1 is
 * 2 metres high. colour is ARGB: alpha in bits 24..31, red 16..23, green 8..15, blue 0..7. */
typedef void (*Text_Callback)(float x, float y, float scale, bool screen_space, uint32_t colour,
                              const char* text);
/* Debug line from (x1, y1) to (x2, y2). screen_space true: screen units, 0..1 across and down.
 * False: the pilot's world frame. Colour as above. */
typedef void (*Line_Callback)(float x1, float y1, float x2, float y2, bool screen_space,
                              uint32_t colour);

/* The five exports, as function types (the harness looks them up by these names). */
typedef const char* (*Get_AI_Name_Function)(void);
typedef void (*Tick_Function)(float seconds, float x, float y, float vx, float vy, float angle,
                              float goal_x, float goal_y, float* sensors, float fuel, bool* thrust,
                              bool* rotate_left, bool* rotate_right);
typedef void (*Set_Callback_Functions_Function)(Text_Callback text, Line_Callback line);
typedef void (*Init_Function)(void);
typedef void (*Cleanup_Function)(float score);

/* The harness's own code is built with QUARN_AI_HARNESS defined: it uses the types above and
 * finds the exports below by name in each loaded pilot. */
#ifndef QUARN_AI_HARNESS
/* The pilot's name, at most 255 characters; the harness copies it at once. */
QUARN_AI_EXPORT const char* Get_AI_Name(void);

/* One 0.01 s step. sensors: 8 distances in metres (0..100, 100 = nothing within reach), in the
 * directions up-left, up, up-right, left, right, down-left, down, down-right; valid only during
 * the call. fuel: 1.0 full, 0 empty. The three flags are false on entry: set thrust to fire the
 * engine, rotate_left to turn counter-clockwise, rotate_right to turn clockwise (0.0314159 rad
 * per step). */
QUARN_AI_EXPORT void Tick(float seconds, float x, float y, float vx, float vy, float angle,
                          float goal_x, float goal_y, float* sensors, float fuel, bool* thrust,
                          bool* rotate_left, bool* rotate_right);

/* The debug-drawing callbacks while this pilot has the focus; two nulls when it loses it.
 * Call them only from within the harness's calls into the pilot. What is drawn during a Tick
 * shows until the next step starts: draw again every Tick. At most 100 texts and 32768 lines
 * per space and step are kept; further ones are ignored. */
QUARN_AI_EXPORT void Set_Callback_Functions(Text_Callback text, Line_Callback line);

/* Once per map, after every pilot of the map is loaded. */
QUARN_AI_EXPORT void Init(void);

/* When the pilot is unloaded, with its score of the map just reported (0 if none was). */
QUARN_AI_EXPORT void Cleanup(float score);
#endif

#ifdef __cplusplus
} /* extern "C" */
} /* namespace Quarn_AI */
#endif

#endif /* QUARN_AI_H */
