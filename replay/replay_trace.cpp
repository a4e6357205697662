/*
 * Flies a replay again from start to end and samples each lander on the way, beside the cave, pad
 * and view rectangle of its map. The geometry is read once Replay_Flight::Start has set the map up
 * and before the first step. contest.landers and replay.landers are indexed in parallel, so both
 * must hold the same landers in the same order.
 */
#include "replay/replay_trace.h"

#include "contest/plugin_loader.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "replay/replay_flight.h"

namespace Replay {

namespace {

Point At(const Orvane::Vector3& v) { return Point{v.x, v.y}; }

// The three lists grow together, so one index means the same step in each.
void Sample(const Game_State::Lander_Entry& entry, Lander_Trace* trace) {
    trace->path.push_back(At(entry.lander->position));
    trace->velocity.push_back(At(entry.velocity));
    trace->fuel.push_back(static_cast<float>(entry.fuel));
}

// The overview camera's frame: a quarter cell inside the first rock column and row to three
// quarters into the last.
void Frame_View(const Game_State::Terrain_State& terrain, Map_Trace* trace) {
    // Rock columns 2 to 9 give a view from 2.25 to 9.75 cells.
    const float cell = static_cast<float>(Game_State::Cell_Size);
    trace->view_x0 = (static_cast<float>(terrain.rock_min_x) + 0.25f) * cell;
    trace->view_y0 = (static_cast<float>(terrain.rock_min_y) + 0.25f) * cell;
    trace->view_x1 = (static_cast<float>(terrain.rock_max_x) + 0.75f) * cell;
    trace->view_y1 = (static_cast<float>(terrain.rock_max_y) + 0.75f) * cell;
}

}  // namespace

Map_Trace Trace_Replay(Game_State::Contest& contest, const Replay_File& replay,
                       std::uint32_t every) {
    // Zero would divide by zero in the remainder below, so it means a sample at each step.
    if (every == 0) every = 1;
    Map_Trace trace;
    Replay_Flight flight;
    flight.Start(contest, replay);

    const Game_State::Terrain_State& terrain = Game_State::Terrain();
    for (int i = 0; i < terrain.open_count; ++i) {
        const int x = terrain.open_cells[i].x;
        const int y = terrain.open_cells[i].y;
        for (const auto& corner : {terrain.corners[x][y], terrain.corners[x + 1][y],
                                   terrain.corners[x + 1][y + 1], terrain.corners[x][y + 1]})
            trace.cells.push_back(At(corner));
    }
    const Orvane::Vertex_List& pad = terrain.landing_pad.vertex_list;
    if (pad.count >= 2) {
        trace.pad_left = {pad.vertices[0].x, pad.vertices[0].y};
        trace.pad_right = {pad.vertices[1].x, pad.vertices[1].y};
    }
    Frame_View(terrain, &trace);

    trace.landers.resize(contest.landers.size());
    for (std::size_t i = 0; i < contest.landers.size(); ++i) {
        Sample(contest.landers[i], &trace.landers[i]);
        for (int c = 0; c < 4; ++c) trace.landers[i].colour[c] = replay.landers[i].colour[c];
    }
    std::vector<bool> done(contest.landers.size(), false);
    while (!flight.At_End()) {
        flight.Step(contest);
        for (std::size_t i = 0; i < contest.landers.size(); ++i) {
            if (done[i]) continue;
            const Game_State::Lander_Entry& entry = contest.landers[i];
            const bool stopped = entry.state != Game_State::Flying;
            // With every = 50, a lander that stops at step 130 has points for steps 0, 50, 100 and
            // 130, and end_step 130. One that stops at step 100 gets that point once, as the three
            // reasons share one test.
            if (stopped || flight.Steps_Flown() % every == 0 || flight.At_End()) {
                Sample(entry, &trace.landers[i]);
                trace.landers[i].end_step = static_cast<std::int64_t>(flight.Steps_Flown());
            }
            // Set after the sample, so the stopping step is still recorded.
            done[i] = stopped;
        }
    }
    for (std::size_t i = 0; i < contest.landers.size(); ++i) {
        trace.landers[i].state = contest.landers[i].state;
        trace.landers[i].failed = replay.landers[i].failed;
    }
    Game_State::Unload_All_Plugins(contest);
    return trace;
}

}  // namespace Replay
