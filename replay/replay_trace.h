// A replay's map as geometry for a small picture: the cave (one quadrilateral per open cell,
// corners as the map displaced them), the landing pad, the view the overview camera takes, and
// every lander's path (its position every few steps, from flying the replay again) with where
// and how it ended.
#pragma once

#include <cstdint>
#include <vector>

#include "contest/contest.h"
#include "replay/replay_format.h"

namespace Replay {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct Lander_Trace {
    std::vector<Point> path;  // start, then every `every` steps, then the end
    // Beside each point of the path: the lander's velocity (world units per second) and fuel
    // (percent of a full tank).
    std::vector<Point> velocity;
    std::vector<float> fuel;
    std::int64_t end_step = 0;  // the step of the path's last point (0: the start)
    std::int32_t state = 0;     // as the flight ended: Flying, Crashed, Landed
    bool failed = false;        // the pilot's process failed: the path is where it was last seen
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

struct Map_Trace {
    std::vector<Point> cells;  // four corners per open cell, clockwise from the top left
    Point pad_left, pad_right;
    float view_x0 = 0, view_y0 = 0, view_x1 = 0, view_y1 = 0;  // world units, y down
    std::vector<Lander_Trace> landers;                         // in load order
};

// Every point of the path is that of step `every` x its index, except the last, which is
// that of end_step (where the lander stopped, or the map ended).
// Flies the replay in the contest (scene set up, as for Replay_Flight) and traces it, taking
// a position every `every` steps (at least 1). The landers are unloaded afterwards.
Map_Trace Trace_Replay(Game_State::Contest& contest, const Replay_File& replay,
                       std::uint32_t every);

}  // namespace Replay
