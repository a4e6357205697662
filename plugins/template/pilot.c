/* A starting point for a pilot of your own: hovers for a moment where it starts, then lets
 * itself down onto the ground below the start and lands there. It does not look for the goal:
 * that is yours to add.
 *
 * A pilot is a shared library with the five functions below. The harness loads it afresh for
 * every map, so whatever it keeps in static variables starts from zero in every map.
 *
 * The pilot's frame (everything Tick receives):
 *   x to the right, y UP (metres); vx, vy in metres per second, vy > 0 is rising.
 *   angle in radians, 0 = upright, > 0 = turned counter-clockwise (the nose to the left);
 *   the engine pushes along the lander's nose, so a positive angle pushes to the left.
 *   sensors[8]: free distance in metres along eight rays fixed in the world (they do not
 *   turn with the lander), in the order below; 100 = nothing within reach.
 *   fuel: 1 = full tank, 0 = empty (an empty engine does nothing).
 * The debug callbacks draw in this same frame (world space) or on the screen.
 *
 * Build it with the SDK (see CMakeLists.txt beside this file), copy the .so into the run
 * directory and start the contest there. */
#include <stdio.h>

#include "quarn_ai.h"

/* Sensor indices. */
enum { UP_LEFT, UP, UP_RIGHT, LEFT, RIGHT, DOWN_LEFT, DOWN, DOWN_RIGHT };

static const float TURN_STEP = 0.0314159f;   /* radians per step of rotate_left/right */
static const float HOVER_SECONDS = 1.0f;     /* hold the height this long first */
static const float LANDING_SPEED = 0.6f;     /* m/s: the last metres of the descent */
static const float FASTEST_DESCENT = 1.5f;   /* m/s; above 2 m/s the landing calm is lost */
static const float ENGINE_OFF_HEIGHT = 0.5f; /* m above the ground: drop the rest */

/* What the pilot keeps during one map. */
static struct {
    Text_Callback text; /* both null unless this pilot has the focus */
    Line_Callback line;
    float hold_x; /* where it started: it stays above this point */
    float seconds;
    int started;
    int engine_off;
} me;

const char* Get_AI_Name(void) { return "Template"; }

void Init(void) {
    /* The callbacks may have arrived before Init; keep them. */
    Text_Callback text = me.text;
    Line_Callback line = me.line;
    me.hold_x = 0.0f;
    me.seconds = 0.0f;
    me.started = 0;
    me.engine_off = 0;
    me.text = text;
    me.line = line;
}

void Cleanup(float score) { (void)score; }

void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    me.text = text;
    me.line = line;
}

static float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

void Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
          float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
          bool* rotate_right) {
    (void)goal_x;
    (void)goal_y;
    (void)fuel;
    if (!me.started) {
        me.hold_x = x;
        me.started = 1;
    }
    me.seconds += seconds;
    const float height = sensors[DOWN]; /* free fall below us, 100 = more than 100 m */

    /* Upright, leaning a little against any sideways drift: a positive angle pushes left. */
    const float want_vx = clamp((me.hold_x - x) * 0.5f, -1.0f, 1.0f);
    float target_angle = clamp((vx - want_vx) * 0.2f, -0.2f, 0.2f);
    if (me.engine_off) target_angle = 0.0f;
    if (angle < target_angle - TURN_STEP * 0.5f) *rotate_left = true;
    if (angle > target_angle + TURN_STEP * 0.5f) *rotate_right = true;

    /* Vertical: hold the height, then descend, slower near the ground; just above it, switch
     * the engine off. Landing needs 3 s without thrust and with both speeds at most 2 m/s
     * before a touch on upward-facing ground, so the last drop must be short. Should the
     * ground give way after all (a gap where two walls meet), the engine takes over again. */
    if (me.seconds > HOVER_SECONDS && height < ENGINE_OFF_HEIGHT) me.engine_off = 1;
    if (me.engine_off && (height > 3.0f * ENGINE_OFF_HEIGHT || vy < -FASTEST_DESCENT))
        me.engine_off = 0;
    float want_vy = 0.0f;
    if (me.seconds > HOVER_SECONDS) want_vy = -clamp(height * 0.3f, LANDING_SPEED, FASTEST_DESCENT);
    /* One thrusting step adds about 0.08 m/s, gravity takes 0.0163 m/s per step. */
    *thrust = !me.engine_off && vy < want_vy;

    /* Debug drawing (only while this pilot has the focus): the down ray in the world, and a
     * line of text on the screen, in pixels from the top left. Colours are 0xAARRGGBB. */
    if (me.line) me.line(x, y, x, y - height, false, 0xFF40FF40u);
    if (me.text) {
        char label[64];
        snprintf(
            label, sizeof label, "Template: %s, %.1f m above ground",
            me.engine_off ? "engine off" : (me.seconds > HOVER_SECONDS ? "descending" : "hovering"),
            height);
        me.text(16.0f, 40.0f, 0.8f, true, 0xFFFFFFFFu, label);
    }
}
