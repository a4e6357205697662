// Autopilot: finds its way through the cave to the landing pad and lands on it.
//
// It knows the cave's shape only from its eight sensors. The cave is a grid of 20-metre cells
// whose walls wander at most 7 metres from the grid lines, so the middle of every cell (the
// central 5 x 5 metres) is certainly cave when the cell is open and certainly rock when it is
// not. A sensor ray that passes freely through the middle of a cell proves the cell open; an
// axis ray cast from the middle band of an open cell that stops short of the next cell's
// middle proves that cell rock. From this map it plans the shortest way to the goal cell,
// taking unexplored cells as passable, and flies from cell middle to cell middle: straight on
// at speed (faster up and down than sideways, where only a steep tilt gives a strong push),
// slowing down and centring before every turn (and earlier where the way rises: only gravity
// brakes an upward flight). When it has been slow for a while, its point ahead may lie behind a
// bulge of the wall, and it steers for a nearer one. In the goal cell it flies straight for a point
// just above the pad and ends with a short hop, the engine cut as it starts, so that the flight is
// already calm long enough when it touches down and it lands after a few small bounces.
//
// While it has the focus it draws its eight rays, its planned way and a label.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "quarn_ai.h"

namespace {

// --- The cave and the lander, as this pilot understands them (world frame: y down) -------
constexpr int Cells = 30;
constexpr float Cell = 20.0f;
constexpr float Flip = 500.0f;           // world y = 500 - pilot y
constexpr float Middle_Half = 2.5f;      // half the side of a cell's certain middle
constexpr float Gravity = 1.63f;         // metres per second squared, downward
constexpr float Engine = 8.15f;          // metres per second squared while firing
constexpr float Turn_Step = 0.0314159f;  // radians per step
constexpr float Step_Seconds = 0.01f;

constexpr int Ray_Count = 8;
// The rays' directions in the world frame (up-left, up, up-right, left, right, down-left,
// down, down-right); a reading is the free distance along the ray, 100 when nothing is near.
constexpr float Diagonal = 0.70710678f;
const float Ray_X[Ray_Count] = {-Diagonal, 0, Diagonal, -1, 1, -Diagonal, 0, Diagonal};
const float Ray_Y[Ray_Count] = {-Diagonal, -1, -Diagonal, 0, 0, Diagonal, 1, Diagonal};
constexpr int Ray_Up = 1, Ray_Left = 3, Ray_Right = 4, Ray_Down = 6;
constexpr float No_Hit = 99.9f;

// --- How it flies ------------------------------------------------------------------------
constexpr float Cruise_Speed = 7.5f;      // along straight runs
constexpr float Cruise_Down = 8.5f;       // along straight runs downward
constexpr float Cruise_Up = 8.5f;         // along straight runs upward
constexpr float Turn_Speed = 3.25f;       // through a right-angle turn
constexpr float Stop_Speed = 0.5f;        // where the way ends or turns back
constexpr float Goal_Entry_Speed = 3.0f;  // at the edge of the goal cell
constexpr float Goal_Entry_Down = 5.5f;   // the same from above: braking is strong downward
constexpr float Goal_Side_Drop = 5.0f;    // into the goal cell from the side: aim this far low
constexpr float Climb_Turn_Drop = 3.0f;   // a climb that turns into it stops this much lower
constexpr float Climb_Turn_Speed = 2.0f;  // and turns slowly: only gravity stops the climb
constexpr float Braking = 3.0f;           // planned deceleration before a turn
constexpr float Braking_Up = 1.0f;        // the same while rising: gravity alone
constexpr float Braking_Down = 3.5f;      // and while falling: engine against gravity
constexpr float Lookahead = 14.0f;        // metres ahead on the line
constexpr float Stuck_Speed = 1.0f;       // slower than this in the cave for Stuck_Time...
constexpr float Stuck_Time = 0.75f;       // ...seconds: the far point may lie behind a wall
constexpr float Unstick_Time = 2.0f;      // then, for this long, it steers for a near point
constexpr float Unstick_Lookahead = 5.0f;
constexpr int Way_Points = 6;
constexpr float Speed_Gain = 4.0f;  // per second, velocity error to acceleration
constexpr float Acceleration_Limit = 9.0f;
constexpr float Wall_Margin = 4.0f;  // push away from walls nearer than this
constexpr float Wall_Push = 1.5f;
constexpr float Largest_Tilt = 1.5f;  // radians from upright

constexpr float Lined_Up = 0.4f;        // metres off the goal's x: close enough to hop
constexpr float Lined_Up_Speed = 0.2f;  // largest sideways speed to start the hop
constexpr float Upright = 0.1f;         // largest tilt to start the hop, radians
constexpr float Approach_Speed = 8.0f;
constexpr float Approach_Braking = 4.0f;  // planned deceleration toward the pad
constexpr float Approach_Gain = 2.5f;     // per second: the last metre is flown gently
constexpr float Hover_Height = 0.3f;      // above the pad before the hop
constexpr float Hop_Start_Height = 0.45f;
constexpr float Hop_Apex = 1.1f;        // highest point of the hop above the pad
constexpr float Hop_Flight = 2.3f;      // seconds from the engine cut to the first touch
constexpr float Hop_Steer_Gain = 3.0f;  // per second, sideways speed error to acceleration
constexpr float Hop_Steer_Limit = 1.5f;

enum Knowledge : std::uint8_t { Unknown, Open, Rock };
enum Mode { Cruise, Over_Pad, Descending, Hop, Resting, Lost };
const char* const Mode_Names[] = {"cruise", "over the pad", "descending",
                                  "hop",    "engine off",   "lost"};

struct Cell_Index {
    int x = 0, y = 0;
};

struct Pilot_State {
    Knowledge cells[Cells][Cells];
    int distance[Cells][Cells];  // planned steps to the goal cell; large = unreachable
    bool plan_stale = true;
    Cell_Index goal;
    Cell_Index last_open{-1, -1};
    Cell_Index previous_cell{-1, -1};  // the open cell flown through before last_open
    Mode mode = Cruise;
    float slow_time = 0.0f;     // seconds flown in the cave slower than Stuck_Speed
    float unstick_time = 0.0f;  // seconds left of steering for a near point
    float thrust_owed = 0.0f;   // the engine fires whenever this reaches a whole step
    float fuel = 1.0f;
    Quarn_AI::Text_Callback draw_text = nullptr;
    Quarn_AI::Line_Callback draw_line = nullptr;
};

Pilot_State pilot;

constexpr int Unreachable = 1 << 20;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool Inside(int x, int y) { return x >= 0 && x < Cells && y >= 0 && y < Cells; }

Knowledge Cell_At(int x, int y) { return Inside(x, y) ? pilot.cells[x][y] : Rock; }

void Learn(int x, int y, Knowledge k) {
    if (!Inside(x, y) || pilot.cells[x][y] == k) return;
    // A cell once seen open stays open: only unknown cells become rock.
    if (pilot.cells[x][y] == Open) return;
    pilot.cells[x][y] = k;
    pilot.plan_stale = true;
}

int Cell_Of(float v) { return static_cast<int>(std::floor(v / Cell)); }

float Middle_Of(int cell) { return static_cast<float>(cell) * Cell + Cell * 0.5f; }

bool In_Middle(float v) { return std::fabs(v - Middle_Of(Cell_Of(v))) <= Middle_Half; }

// Every cell whose middle a free stretch of a ray crosses is open.
void Learn_Open_Along(float x, float y, int ray, float reading) {
    for (float t = 0.0f; t < reading - 0.5f; t += 0.5f) {
        const float px = x + Ray_X[ray] * t;
        const float py = y + Ray_Y[ray] * t;
        if (In_Middle(px) && In_Middle(py)) Learn(Cell_Of(px), Cell_Of(py), Open);
    }
}

// An axis ray from the middle band of an open cell: each further cell along it is open while
// the ray reaches its middle; the first one whose middle it does not reach is rock (unless the
// ray met nothing at all, and merely ended).
void Learn_Along_Axis(float x, float y, int dx, int dy, float reading) {
    const int cx = Cell_Of(x), cy = Cell_Of(y);
    if (Cell_At(cx, cy) != Open) return;
    if (dx != 0 && !In_Middle(y)) return;
    if (dy != 0 && !In_Middle(x)) return;
    for (int k = 1; k <= 5; ++k) {
        const int nx = cx + dx * k, ny = cy + dy * k;
        if (!Inside(nx, ny)) return;
        const float near_edge =
            dx > 0   ? static_cast<float>(nx) * Cell + Cell * 0.5f - Middle_Half - x
            : dx < 0 ? x - (static_cast<float>(nx) * Cell + Cell * 0.5f + Middle_Half)
            : dy > 0 ? static_cast<float>(ny) * Cell + Cell * 0.5f - Middle_Half - y
                     : y - (static_cast<float>(ny) * Cell + Cell * 0.5f + Middle_Half);
        if (reading > near_edge + 0.05f) {
            Learn(nx, ny, Open);
        } else {
            if (reading < No_Hit) Learn(nx, ny, Rock);
            return;
        }
    }
}

void Learn_From_Sensors(float x, float y, const float* sensors) {
    for (int i = 0; i < Ray_Count; ++i) Learn_Open_Along(x, y, i, sensors[i]);
    Learn_Along_Axis(x, y, 0, -1, sensors[Ray_Up]);
    Learn_Along_Axis(x, y, 0, 1, sensors[Ray_Down]);
    Learn_Along_Axis(x, y, -1, 0, sensors[Ray_Left]);
    Learn_Along_Axis(x, y, 1, 0, sensors[Ray_Right]);
}

// Steps from every cell to the goal cell, through cells not known to be rock; a cell not yet
// seen costs more than one seen open, so known ways are preferred.
void Plan() {
    if (!pilot.plan_stale) return;
    pilot.plan_stale = false;
    for (auto& column : pilot.distance)
        for (int& d : column) d = Unreachable;
    pilot.distance[pilot.goal.x][pilot.goal.y] = 0;
    // Relaxation sweeps: the grid is small and the costs are 1 or 3.
    for (bool changed = true; changed;) {
        changed = false;
        for (int x = 0; x < Cells; ++x) {
            for (int y = 0; y < Cells; ++y) {
                if (pilot.cells[x][y] == Rock) continue;
                const int cost = pilot.cells[x][y] == Open ? 1 : 3;
                int best = pilot.distance[x][y];
                const int nx[4] = {x, x, x - 1, x + 1};
                const int ny[4] = {y - 1, y + 1, y, y};
                for (int k = 0; k < 4; ++k) {
                    if (!Inside(nx[k], ny[k])) continue;
                    const int through = pilot.distance[nx[k]][ny[k]] + cost;
                    if (through < best) best = through;
                }
                if (best < pilot.distance[x][y]) {
                    pilot.distance[x][y] = best;
                    changed = true;
                }
            }
        }
    }
}

// The neighbour of `from` on the way to the goal; `from` itself when there is none.
Cell_Index Next_Cell(Cell_Index from, Cell_Index avoid) {
    Cell_Index best = from;
    int best_distance = Inside(from.x, from.y) ? pilot.distance[from.x][from.y] : Unreachable;
    const int nx[4] = {from.x, from.x, from.x - 1, from.x + 1};
    const int ny[4] = {from.y - 1, from.y + 1, from.y, from.y};
    for (int k = 0; k < 4; ++k) {
        if (Cell_At(nx[k], ny[k]) == Rock) continue;
        if (nx[k] == avoid.x && ny[k] == avoid.y) continue;
        const int d = pilot.distance[nx[k]][ny[k]];
        if (d < best_distance) {
            best_distance = d;
            best = {nx[k], ny[k]};
        }
    }
    return best;
}

struct Steer {
    float ax = 0.0f, ay = 0.0f;  // wanted acceleration, world frame
    bool engine = true;          // false: the engine stays off whatever is wanted
};

// Velocity wanted -> acceleration wanted.
Steer Toward_Velocity(float vx, float vy, float want_vx, float want_vy) {
    Steer s;
    s.ax = (want_vx - vx) * Speed_Gain;
    s.ay = (want_vy - vy) * Speed_Gain;
    const float size = std::sqrt(s.ax * s.ax + s.ay * s.ay);
    if (size > Acceleration_Limit) {
        s.ax *= Acceleration_Limit / size;
        s.ay *= Acceleration_Limit / size;
    }
    return s;
}

// Following the way: toward a point a few metres ahead on the line through the middles of
// the cells behind, here and ahead, at the speed that still allows every turn ahead. Turns are
// rounded inside the 6-metre band around that line that no wall can reach.
Steer Cruise_Steer(float x, float y, float vx, float vy, Cell_Index here) {
    // The line: the cell before this one (unless the way leads back into it), this one, and up
    // to four cells ahead.
    float px[Way_Points], py[Way_Points];
    int n = 0;
    const Cell_Index before = pilot.previous_cell;
    const Cell_Index first = Next_Cell(here, {-1, -1});
    if (std::abs(before.x - here.x) + std::abs(before.y - here.y) == 1 &&
        !(first.x == before.x && first.y == before.y)) {
        px[n] = Middle_Of(before.x);
        py[n] = Middle_Of(before.y);
        ++n;
    }
    px[n] = Middle_Of(here.x);
    py[n] = Middle_Of(here.y);
    ++n;
    Cell_Index from = here, behind{-1, -1};  // the way may lead back where it came from
    bool ends_at_goal = false;
    int ahead = 0;
    while (n < Way_Points) {
        const Cell_Index to = Next_Cell(from, behind);
        if (to.x == from.x && to.y == from.y) break;
        px[n] = Middle_Of(to.x);
        py[n] = Middle_Of(to.y);
        if (to.x == pilot.goal.x && to.y == pilot.goal.y && to.y == from.y) {
            // From the side the way slopes down toward the pad, so that the lander is already
            // falling when it enters the goal cell (the fall is what takes time there), and is
            // flown as a descent. A climb into the cell beside the goal turns lower, still in
            // the open column it climbs.
            py[n] += Goal_Side_Drop;
            if (n >= 2 && py[n - 2] > py[n - 1]) py[n - 1] += Climb_Turn_Drop;
        }
        ++n;
        ++ahead;
        behind = from;
        from = to;
        if (to.x == pilot.goal.x && to.y == pilot.goal.y) {
            ends_at_goal = true;
            break;
        }
    }
    if (ahead == 0) {
        pilot.mode = Lost;
        return Toward_Velocity(vx, vy, (Middle_Of(here.x) - x) * 1.5f,
                               (Middle_Of(here.y) - y) * 1.5f);
    }
    pilot.mode = Cruise;

    // The nearest point of the line.
    int segment = 0;
    float along_segment = 0.0f, nearest = 1e30f;
    for (int i = 0; i + 1 < n; ++i) {
        const float sx = px[i + 1] - px[i], sy = py[i + 1] - py[i];
        const float length = std::sqrt(sx * sx + sy * sy);
        float t = ((x - px[i]) * sx + (y - py[i]) * sy) / (length * length);
        t = Clamp(t, 0.0f, 1.0f);
        const float dx = px[i] + sx * t - x, dy = py[i] + sy * t - y;
        const float d = dx * dx + dy * dy;
        if (d < nearest) {
            nearest = d;
            segment = i;
            along_segment = t * length;
        }
    }

    // Slow for a while: the point far ahead may be behind a bulge of the wall, and the
    // lander pressed against it. For a while it then steers for a nearer point.
    if (std::sqrt(vx * vx + vy * vy) < Stuck_Speed) {
        pilot.slow_time += Step_Seconds;
    } else {
        pilot.slow_time = 0.0f;
    }
    if (pilot.slow_time > Stuck_Time) {
        pilot.unstick_time = Unstick_Time;
        pilot.slow_time = 0.0f;
    }
    const float lookahead = pilot.unstick_time > 0.0f ? Unstick_Lookahead : Lookahead;
    pilot.unstick_time -= Step_Seconds;

    // The point lookahead metres further on, and the speed the turns ahead allow.
    float speed = 100.0f;
    float travelled = -along_segment;
    float braking_before = Braking;
    float target_x = px[n - 1], target_y = py[n - 1];
    bool target_found = false;
    for (int i = segment; i + 1 < n; ++i) {
        const float sx = px[i + 1] - px[i], sy = py[i + 1] - py[i];
        const float length = std::sqrt(sx * sx + sy * sy);
        const float start = travelled;
        travelled += length;
        // Each run has its own top speed (a fall is braked hard by the engine, a climb by
        // gravity alone); a later run's must be reachable by braking on the way to it.
        const float top = sy < 0.0f ? Cruise_Up : sy > 0.0f ? Cruise_Down : Cruise_Speed;
        const float top_allowed =
            i == segment ? top
                         : std::sqrt(top * top + 2.0f * braking_before * std::fmax(start, 0.0f));
        if (top_allowed < speed) speed = top_allowed;
        if (!target_found && travelled >= lookahead) {
            const float t = (lookahead - start) / length;
            target_x = px[i] + sx * t;
            target_y = py[i] + sy * t;
            target_found = true;
        }
        // The corner at the end of this segment.
        float corner_speed = 100.0f;  // straight on: the next run's own limit holds
        if (i + 2 < n) {
            const float tx = px[i + 2] - px[i + 1], ty = py[i + 2] - py[i + 1];
            const float turn = (sx * tx + sy * ty) / (length * std::sqrt(tx * tx + ty * ty));
            if (turn < 0.5f) corner_speed = turn < -0.5f ? Stop_Speed : Turn_Speed;
            // Climbing into the cell beside the goal: slow, or the climb carries on upward
            // and the lander has all the farther to fall to the pad.
            if (std::fabs(turn) < 0.5f && ends_at_goal && i + 3 == n && sy < 0.0f)
                corner_speed = Climb_Turn_Speed;
        } else {
            corner_speed = !ends_at_goal ? Stop_Speed
                           : sy > 0.0f   ? Goal_Entry_Down
                                         : Goal_Entry_Speed;
        }
        // Going up, only gravity brakes (the engine cannot push down).
        const float braking = sy < 0.0f ? Braking_Up : sy > 0.0f ? Braking_Down : Braking;
        braking_before = braking;
        // The way ends in the goal cell's middle, but the entry speed holds at its edge: the
        // landing takes over there.
        const float to_corner = i + 2 >= n && ends_at_goal ? travelled - Cell * 0.5f : travelled;
        const float allowed =
            std::sqrt(corner_speed * corner_speed + 2.0f * braking * std::fmax(to_corner, 0.0f));
        if (allowed < speed) speed = allowed;
    }
    const float dx = target_x - x, dy = target_y - y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance < 0.01f) return Toward_Velocity(vx, vy, 0.0f, 0.0f);
    return Toward_Velocity(vx, vy, dx / distance * speed, dy / distance * speed);
}

// In the goal cell: over the pad, down to just above it, then a short hop with the engine
// cut at its start. Landing needs more than 3 s without thrust and with both speeds at most
// 2 m/s before the touch; a hop that rises at most Hop_Apex above the pad stays within that
// speed, flies for more than 2 s and needs only a few small bounces to use up the rest, which
// costs far less than sitting out the calm time on the pad.
Steer Landing_Steer(float x, float y, float vx, float vy, float angle, float goal_x, float goal_y,
                    float ground) {
    Steer s;
    if (pilot.mode == Resting) {
        s.engine = false;
        return s;
    }
    const float dx = goal_x - x;
    const float rise = -vy;  // upward speed
    if (pilot.mode == Hop) {
        if (rise > 0.0f && ground + rise * rise / (2.0f * Gravity) >= Hop_Apex) {
            pilot.mode = Resting;
            s.engine = false;
            return s;
        }
        // Sideways at the speed that carries the lander over the goal during the calm flight.
        s.ax = Clamp((dx / Hop_Flight - vx) * Hop_Steer_Gain, -Hop_Steer_Limit, Hop_Steer_Limit);
        s.ay = -(Engine - Gravity);
        return s;
    }
    // Straight for the point Hover_Height above the middle of the pad, braking on the way. The
    // hop starts upright: thrust at a tilt would push the lander sideways off the goal.
    const float above = goal_y - y;  // height over the pad's top
    if (std::fabs(dx) < Lined_Up && std::fabs(vx) < Lined_Up_Speed && above < Hop_Start_Height &&
        std::fabs(vy) < 0.5f && std::fabs(angle) < Upright) {
        pilot.mode = Hop;
        s.ay = -(Engine - Gravity);
        return s;
    }
    pilot.mode = above < 2.0f ? Descending : Over_Pad;
    const float tx = dx, ty = (goal_y - Hover_Height) - y;
    const float distance = std::sqrt(tx * tx + ty * ty);
    // The braking curve is steep near the end; the linear part keeps the last metre from
    // rocking the lander from side to side.
    const float speed =
        std::fmin(std::fmin(Approach_Speed, std::sqrt(2.0f * Approach_Braking * distance)),
                  Approach_Gain * distance);
    if (distance < 0.01f) return Toward_Velocity(vx, vy, 0.0f, 0.0f);
    return Toward_Velocity(vx, vy, tx / distance * speed, ty / distance * speed);
}

void Push_From_Walls(const float* sensors, Steer* s) {
    for (int i = 0; i < Ray_Count; ++i) {
        if (sensors[i] >= Wall_Margin) continue;
        const float push = (Wall_Margin - sensors[i]) * Wall_Push;
        s->ax -= Ray_X[i] * push;
        s->ay -= Ray_Y[i] * push;
    }
}

void Draw(float x, float y, const float* sensors, Cell_Index here) {
    if (pilot.draw_line) {
        const float px = x, py = Flip - y;  // the pilot frame: y up
        for (int i = 0; i < Ray_Count; ++i) {
            const float r = sensors[i];
            const std::uint32_t colour = r >= No_Hit       ? 0x8040FF40u
                                         : r < Wall_Margin ? 0xFFFF4040u
                                                           : 0xC0FFD040u;
            pilot.draw_line(px, py, px + Ray_X[i] * r, py - Ray_Y[i] * r, false, colour);
        }
        // The planned way, up to a dozen cells ahead.
        Cell_Index from = here, previous{-1, -1};
        for (int k = 0; k < 12; ++k) {
            const Cell_Index to = Next_Cell(from, previous);
            if (to.x == from.x && to.y == from.y) break;
            pilot.draw_line(Middle_Of(from.x), Flip - Middle_Of(from.y), Middle_Of(to.x),
                            Flip - Middle_Of(to.y), false, 0xA040E0FFu);
            previous = from;
            from = to;
        }
    }
    if (pilot.draw_text) {
        char label[96];
        std::snprintf(label, sizeof label, "Autopilot: %s", Mode_Names[pilot.mode]);
        pilot.draw_text(x + 3.0f, Flip - y + 4.0f, 0.7f, false, 0xFFFFFFFFu, label);
        std::snprintf(label, sizeof label, "Autopilot  fuel %3.0f%%  %s", pilot.fuel * 100.0f,
                      Mode_Names[pilot.mode]);
        pilot.draw_text(16.0f, 40.0f, 0.8f, true, 0xFFC0E0FFu, label);
    }
}

}  // namespace

namespace Quarn_AI {

const char* Get_AI_Name() { return "Autopilot"; }

void Tick(float seconds, float x, float pilot_y, float vx, float pilot_vy, float pilot_angle,
          float goal_x, float goal_pilot_y, float* sensors, float fuel, bool* thrust,
          bool* rotate_left, bool* rotate_right) {
    (void)seconds;
    // Everything below in the world frame: y down, angle clockwise.
    const float y = Flip - pilot_y;
    const float vy = -pilot_vy;
    const float angle = -pilot_angle;
    const float goal_y = Flip - goal_pilot_y;
    pilot.fuel = fuel;
    pilot.goal = {Cell_Of(goal_x), Cell_Of(goal_y)};

    if (In_Middle(x) && In_Middle(y)) Learn(Cell_Of(x), Cell_Of(y), Open);
    Learn_From_Sensors(x, y, sensors);
    Plan();

    Cell_Index here{Cell_Of(x), Cell_Of(y)};
    if (Cell_At(here.x, here.y) == Open) {
        if (pilot.last_open.x != here.x || pilot.last_open.y != here.y) {
            pilot.previous_cell = pilot.last_open;
        }
        pilot.last_open = here;
    } else if (pilot.last_open.x >= 0) {
        here = pilot.last_open;  // in a wall's bulge: steer from the cell last known open
    }

    Steer steer = (here.x == pilot.goal.x && here.y == pilot.goal.y)
                      ? Landing_Steer(x, y, vx, vy, angle, goal_x, goal_y, sensors[Ray_Down])
                      : Cruise_Steer(x, y, vx, vy, here);
    if (pilot.mode == Cruise || pilot.mode == Lost || pilot.mode == Over_Pad)
        Push_From_Walls(sensors, &steer);

    // The engine pushes along the lander's axis, (sin a, -cos a); gravity pulls +y.
    const float want_x = steer.ax;
    const float want_y = steer.ay - Gravity;
    float target = std::atan2(want_x, std::fmax(-want_y, 0.5f));
    target = Clamp(target, -Largest_Tilt, Largest_Tilt);
    if (pilot.mode == Resting) target = 0.0f;
    float turned = angle;
    if (angle < target - Turn_Step * 0.5f) {
        *rotate_right = true;
        turned += Turn_Step;
    } else if (angle > target + Turn_Step * 0.5f) {
        *rotate_left = true;
        turned -= Turn_Step;
    }

    if (steer.engine) {
        const float along_axis = want_x * std::sin(turned) - want_y * std::cos(turned);
        pilot.thrust_owed += Clamp(along_axis / Engine, 0.0f, 1.0f);
        if (pilot.thrust_owed >= 1.0f) {
            pilot.thrust_owed -= 1.0f;
            *thrust = true;
        }
    }

    Draw(x, y, sensors, here);
}

void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    pilot.draw_text = text;
    pilot.draw_line = line;
}

void Init() {
    Text_Callback text = pilot.draw_text;
    Line_Callback line = pilot.draw_line;
    pilot = Pilot_State{};
    for (int x = 0; x < Cells; ++x)
        for (int y = 0; y < Cells; ++y) pilot.cells[x][y] = Unknown;
    pilot.draw_text = text;
    pilot.draw_line = line;
}

void Cleanup(float) {}

}  // namespace Quarn_AI
