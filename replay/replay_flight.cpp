/*
 * Replays a recorded map through the contest's own step code and checks the outcome against the
 * record. Start rebuilds the map with one lander per record and makes the flight the active one;
 * every Step then has Run_Step call Replay_Tick, which asks the active flight's Next_Flags for
 * that lander's recorded controls. Verify_Replay drives this loop to the map's end, comparing
 * hashes on the way, then step counts, end states and scores. Start must come before Step, and the
 * Replay_File must stay alive throughout, since the flight holds only a pointer to it.
 */
#include "replay/replay_flight.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "contest/contest_state.h"
#include "contest/debug_drawing.h"
#include "contest/flight_record.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "replay/build_id.h"
#include "replay/lander_state.h"

namespace Replay {

namespace {

// A Tick is a plain function with no context argument, so Replay_Tick reaches its flight through
// this pointer. Start and Step set it, the destructor clears it.
Replay_Flight* active_flight = nullptr;

// Exact comparison works here because 1.0f has an exact float value; a nearly white colour counts
// as tinted.
bool Untinted(const float (&colour)[4]) {
    return colour[0] == 1.0f && colour[1] == 1.0f && colour[2] == 1.0f && colour[3] == 1.0f;
}

std::string Describe_Lander(const Replay_File& replay, std::size_t i) {
    const Lander_Record& lander = replay.landers[i];
    return "lander " + std::to_string(i) + " (" + Game_State::Shown_Name(lander.file_name) + ")";
}

}  // namespace

Replay_Flight* Active_Flight() { return active_flight; }

// The flight data goes unused; the thrust pointer matters first as an address that tells which
// lander is asking, then as an output.
void Replay_Tick(float, float, float, float, float, float, float, float, float*, float,
                 bool* thrust, bool* rotate_left, bool* rotate_right) {
    // With no active flight the flags are 0, so all three outputs are still written, as false.
    const std::uint8_t flags = active_flight ? active_flight->Next_Flags(thrust) : 0;
    *thrust = (flags & Flag_Thrust) != 0;
    *rotate_left = (flags & Flag_Rotate_Left) != 0;
    *rotate_right = (flags & Flag_Rotate_Right) != 0;
}

Replay_Flight::~Replay_Flight() {
    // Another flight may have become active since, and its registration must survive this one's
    // end.
    if (active_flight == this) active_flight = nullptr;
}

void Replay_Flight::Start(Game_State::Contest& contest, const Replay_File& replay) {
    replay_ = &replay;
    contest_ = &contest;
    steps_ = 0;
    // One cursor per record, each at run 0 with nothing used, so a second Start begins the flags
    // afresh.
    cursors_.assign(replay.landers.size(), Cursor{});
    next_lander_ = 0;
    active_flight = this;

    // The order of a map's start in the contest: cave, landers created, focus, start values.
    Game_State::Start_Cave(replay.seed);
    // Must come before the loop below: later code pairs contest.landers[i] with replay.landers[i],
    // so no older lander may stand in front.
    Game_State::Unload_All_Plugins(contest);
    for (const Lander_Record& record : replay.landers) {
        Game_State::Lander_Entry entry;
        entry.Tick = &Replay_Tick;
        // Leaves one byte for the terminator; a longer name is cut.
        const std::size_t n = std::min(record.file_name.size(),
                                       static_cast<std::size_t>(Game_State::Name_Capacity - 1));
        std::memcpy(entry.file_name, record.file_name.data(), n);
        entry.file_name[n] = '\0';
        entry.lander = Game_State::Create_Lander_Object(contest.arena_set);
        if (!Untinted(record.colour)) {
            entry.lander->Set_Colour(record.colour[0], record.colour[1], record.colour[2],
                                     record.colour[3]);
        }
        contest.landers.push_back(entry);
    }
    if (!replay.landers.empty()) {
        contest.focused_lander = 0;
        Game_State::Show_Focused_Name(Game_State::HUD(), Game_State::Renderer_Of(contest),
                                      replay.landers[0].ai_name.c_str());
    }
    for (std::size_t i = 0; i < contest.landers.size(); ++i) {
        Game_State::Lander_Entry& entry = contest.landers[i];
        // The reset runs for each lander before the failed case below, so that case has the last
        // word on state and position.
        Game_State::Reset_Lander_To_Start(entry, Game_State::Terrain().lander_start);
        // A lander whose pilot's process failed cannot be flown again: it stays out of the
        // flight, unseen, where it was last seen.
        const Lander_Record& record = replay.landers[i];
        if (record.failed) {
            entry.state = Game_State::Crashed;
            entry.lander->position = {record.end.x, record.end.y, 0.0f};
            entry.lander->visible = false;
        }
    }

    Orvane::Animation_Player& arrow = Game_State::HUD().Goal_Arrow.player;
    arrow.frame = replay.arrow_clock.frame;
    arrow.elapsed = replay.arrow_clock.elapsed;
    arrow.frame_time = replay.arrow_clock.frame_time;
    arrow.Advance(0.0f);  // samples the frame the clock stands in
}

void Replay_Flight::Step(Game_State::Contest& contest) {
    // Also true before Start, when there is no replay, so an early call does nothing.
    if (At_End()) return;
    // Takes the active place back in case another flight was started since; otherwise that one
    // would answer the Ticks of this step.
    active_flight = this;
    Game_State::Run_Step(contest);
    ++steps_;
}

// Finds the lander by comparing addresses, then uses up one step of its runs. Each call moves the
// cursor, so it must be made once per lander and step: runs of A for 2 steps and B for 1 yield A,
// A, B, then 0.
std::uint8_t Replay_Flight::Next_Flags(const bool* thrust) {
    if (!replay_ || !contest_) return 0;
    const std::size_t count = std::min(cursors_.size(), contest_->landers.size());
    if (count == 0) return 0;
    // A step asks for the flying landers in order: the search starts after the last one asked
    // and goes round once, so that a whole step looks at each lander about once.
    const std::size_t start = next_lander_ < count ? next_lander_ : 0;
    std::size_t i = start;
    // With three landers and a start at 2, this looks at 2, 0 and 1, then gives up on coming back
    // to 2.
    while (&contest_->landers[i].thrust != thrust) {
        i = i + 1 == count ? 0 : i + 1;
        if (i == start) return 0;
    }
    // May equal count after the last lander; the next call then starts at 0.
    next_lander_ = i + 1;
    const std::vector<Flag_Run>& runs = replay_->landers[i].runs;
    Cursor& cursor = cursors_[i];
    if (cursor.run >= runs.size()) return 0;
    const Flag_Run& run = runs[cursor.run];
    // Counts the step being handed out, so a run of length 1 is finished at once. `run` still
    // refers to the old run after the cursor moves on, which keeps the returned flags right.
    if (++cursor.used >= run.length) {
        ++cursor.run;
        cursor.used = 0;
    }
    return run.flags;
}

Verify_Result Verify_Replay(Game_State::Contest& contest, const Replay_File& replay) {
    Verify_Result result;
    const std::string build = Harness_Build_Id();
    // Checked before the contest is touched, so a refused replay leaves the current scene as it
    // was.
    if (replay.build_id != build) {
        result.problems.push_back("recorded by harness build " + replay.build_id +
                                  "; this is build " + build);
        return result;
    }

    Replay_Flight flight;
    flight.Start(contest, replay);
    const std::size_t count = replay.landers.size();
    Game_State::Step_Count flown;
    // Comes after flight.Start, because it counts for the landers created there.
    flown.Start(contest.landers);
    std::vector<bool> failed(count, false);
    // Marks the lander as well as reporting it, so that later checks skip it and each lander
    // yields at most one problem.
    auto fail = [&](std::size_t i, const std::string& what) {
        result.problems.push_back(Describe_Lander(replay, i) + ": " + what);
        failed[i] = true;
    };

    while (!flight.At_End()) {
        flight.Step(contest);
        flown.Count_Step(contest.landers);
        for (std::size_t i = 0; i < count; ++i) {
            if (!flown.Flew_Last_Step(i) || failed[i] || replay.landers[i].failed) continue;
            const Lander_Record& record = replay.landers[i];
            const Game_State::Lander_Entry& entry = contest.landers[i];
            const std::int64_t n = flown.Steps(i);
            // Comes before the hash check: the index there is meant only for steps that the record
            // covers.
            if (n > record.steps) {
                fail(i,
                     "still flying after its " + std::to_string(record.steps) + " recorded steps");
                continue;
            }
            // With an interval of 100, step 100 is compared with hashes[0] and step 300 with
            // hashes[2].
            if (n % Hash_Interval == 0 &&
                Game_State::Lander_State_Hash(entry) !=
                    record.hashes[static_cast<std::size_t>(n / Hash_Interval - 1)]) {
                fail(i, "state differs from the record after step " + std::to_string(n));
                continue;
            }
            // Stopping exactly at the recorded step is right. A lander still flying there is
            // caught on its next step, unless the map ends first.
            if (entry.state != Game_State::Flying && n < record.steps) {
                fail(i, "stopped flying after step " + std::to_string(n) + " of its " +
                            std::to_string(record.steps) + " recorded steps");
            }
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        if (replay.landers[i].failed) {
            result.notes.push_back(Describe_Lander(replay, i) +
                                   ": its pilot's process failed in the run; not flown again");
            continue;
        }
        if (failed[i]) continue;
        const Lander_Record& record = replay.landers[i];
        const Game_State::Lander_Entry& entry = contest.landers[i];
        // Also catches a lander that the loop above never looked at, such as one that flew no step
        // although its record has some.
        if (flown.Steps(i) != record.steps) {
            fail(i, "flew " + std::to_string(flown.Steps(i)) + " steps; recorded " +
                        std::to_string(record.steps));
            continue;
        }
        if (Game_State::Lander_State_Hash(entry) != record.hashes.back()) {
            fail(i, "end state differs from the record (state hash)");
            continue;
        }
        const std::string difference = Compare_End_States(Capture_End_State(entry), record.end);
        if (!difference.empty()) {
            fail(i, "end state differs from the record: " + difference);
            continue;
        }
        // The score of the flown end by the report's rule, its update penalty from the
        // recorded slowest Tick (the one figure that is not flown again).
        Game_State::Flight_Record end =
            Game_State::Record_Flight(entry, Game_State::Terrain().lander_start);
        // Seconds times 1000 gives milliseconds, so 0.05 is compared as 50. Only the side of the
        // limit is kept, as one of two extreme values.
        end.longest_tick =
            record.end.longest_tick_seconds * 1000.0 > Game_State::Slow_Tick_Milliseconds
                ? std::numeric_limits<std::int64_t>::max()
                : 0;
        const float score = Game_State::Score_Flight(end, Game_State::Terrain().goal_position,
                                                     Game_State::Terrain().lander_start)
                                .score;
        // An exact float comparison is fair because the build ids were found equal above.
        if (score != record.end.score)
            fail(i, "score " + std::to_string(record.end.score) +
                        " recorded; the flown end scores " + std::to_string(score));
    }
    // A map ends at most its countdown after its last lander stopped.
    std::uint32_t longest = 0;
    for (const Lander_Record& record : replay.landers) longest = std::max(longest, record.steps);
    const std::uint32_t countdown = Game_State::Countdown_Steps();
    // With a longest flight of 900 steps and a countdown of 300, map lengths from 900 to 1200
    // pass.
    if (replay.map_steps < longest || replay.map_steps > longest + countdown)
        result.problems.push_back("the map's " + std::to_string(replay.map_steps) +
                                  " steps do not fit its landers' flights (the longest " +
                                  std::to_string(longest) + " steps, then a countdown of " +
                                  std::to_string(countdown) + ")");
    // Only after the last use of the landers, since the checks above read them through references.
    Game_State::Unload_All_Plugins(contest);
    // Notes don't count against the result: a replay with a failed lander can still verify.
    result.ok = result.problems.empty();
    return result;
}

}  // namespace Replay
