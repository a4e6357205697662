"""A Python pilot to start from: hovers for a moment where it starts, then lets itself down
onto the ground below the start and lands there. It does not look for the goal: that is yours
to add.

python_pilot.so runs this file: copy both into the run directory (rename the pair, e.g.
skylark.so and skylark.py, to fly several Python pilots at once). The frame is the one C pilots
see: x to the right, y up, metres; angle in radians, positive = turned counter-clockwise; the
engine pushes along the nose. sensors: eight free distances (up-left, up, up-right, left,
right, down-left, down, down-right), 100 = nothing within reach. fuel: 1 full, 0 empty.
Everything at module level starts afresh in every map.
"""

UP, DOWN = 1, 6
TURN_STEP = 0.0314159  # radians per step of rotate_left / rotate_right
HOVER_SECONDS = 1.0
LANDING_SPEED = 0.6  # m/s, the last metres
FASTEST_DESCENT = 1.5  # m/s; above 2 m/s the landing calm is lost
ENGINE_OFF_HEIGHT = 0.5  # m above the ground: drop the rest

draw_text = None  # the two drawing callables while this pilot has the focus
draw_line = None
hold_x = None
seconds_flown = 0.0
engine_off = False


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def Get_AI_Name():
    return "Python Template"


def Set_Callback_Functions(text, line):
    global draw_text, draw_line
    draw_text, draw_line = text, line


def Init():
    pass


def Tick(seconds, x, y, vx, vy, angle, goal_x, goal_y, sensors, fuel):
    global hold_x, seconds_flown, engine_off
    if hold_x is None:
        hold_x = x
    seconds_flown += seconds
    height = sensors[DOWN]

    # Upright, leaning a little against sideways drift: a positive angle pushes left.
    want_vx = clamp((hold_x - x) * 0.5, -1.0, 1.0)
    target = 0.0 if engine_off else clamp((vx - want_vx) * 0.2, -0.2, 0.2)
    left = angle < target - TURN_STEP * 0.5
    right = angle > target + TURN_STEP * 0.5

    # Hold the height, then descend, slower near the ground; just above it the engine goes
    # off (landing needs 3 s without thrust and both speeds at most 2 m/s before the touch).
    descending = seconds_flown > HOVER_SECONDS
    if descending and height < ENGINE_OFF_HEIGHT:
        engine_off = True
    if engine_off and (height > 3 * ENGINE_OFF_HEIGHT or vy < -FASTEST_DESCENT):
        engine_off = False
    want_vy = -clamp(height * 0.3, LANDING_SPEED, FASTEST_DESCENT) if descending else 0.0
    thrust = not engine_off and vy < want_vy

    if draw_line:
        draw_line(x, y, x, y - height, False, 0xFF40FF40)
    if draw_text:
        state = "engine off" if engine_off else "descending" if descending else "hovering"
        draw_text(16.0, 40.0, 0.8, True, 0xFFFFFFFF, "Python: %s, %.1f m above ground" % (state, height))
    return thrust, left, right


def Cleanup(score):
    pass
