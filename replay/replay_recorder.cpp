/*
 * Builds one Replay_File in memory while a map is flown. Begin_Map starts a fresh record with one
 * Lander_Record per contest lander, After_Step appends flags and periodic hashes, and Finish_Map
 * adds the names, last hashes and end states and hands the record over. Records and contest
 * entries are matched by index, so the contest's lander list must keep its order from Begin_Map to
 * Finish_Map.
 */
#include "replay/replay_recorder.h"

#include <algorithm>

#include "contest/debug_drawing.h"
#include "contest/plugin_loader.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "replay/build_id.h"
#include "replay/lander_state.h"

namespace Replay {

void Replay_Recorder::Begin_Map(const Game_State::Contest& contest, std::int32_t seed,
                                std::uint32_t map_index) {
    replay_ = Replay_File{};
    replay_.build_id = Harness_Build_Id();
    replay_.seed = seed;
    replay_.map_index = map_index;
    const Orvane::Animation_Player& arrow = Game_State::HUD().Goal_Arrow.player;
    replay_.arrow_clock.frame = arrow.frame;
    replay_.arrow_clock.elapsed = arrow.elapsed;
    replay_.arrow_clock.frame_time = arrow.frame_time;

    for (std::size_t i = 0; i < contest.landers.size(); ++i) {
        const Game_State::Lander_Entry& entry = contest.landers[i];
        Lander_Record lander;
        lander.file_name = entry.file_name;
        if (entry.lander && entry.lander->has_colour) {
            const Orvane::Colour& c = entry.lander->colour;
            lander.colour[0] = c.r;
            lander.colour[1] = c.g;
            lander.colour[2] = c.b;
            lander.colour[3] = c.a;
        }
        lander.load_index = static_cast<std::uint16_t>(i);
        replay_.landers.push_back(lander);
    }
    steps_.Start(contest.landers);
    recording_ = true;
}

void Replay_Recorder::After_Step(const Game_State::Contest& contest) {
    if (!recording_) return;
    ++replay_.map_steps;
    steps_.Count_Step(contest.landers);
    for (std::size_t i = 0; i < replay_.landers.size(); ++i) {
        // A lander that did not fly this step gets no flags, so its runs add up to its own steps
        // and not to the map's.
        if (!steps_.Flew_Last_Step(i)) continue;
        const Game_State::Lander_Entry& entry = contest.landers[i];
        Lander_Record& lander = replay_.landers[i];
        Append_Step(lander.runs, Step_Flags(entry));
        lander.steps = static_cast<std::uint32_t>(steps_.Steps(i));
        // A lander of 250 steps gets two hashes here and its third in Finish_Map, which makes the
        // three that Hash_Count(250) asks for. One of zero steps has just the final hash.
        if (lander.steps % Hash_Interval == 0)
            lander.hashes.push_back(Game_State::Lander_State_Hash(entry));
    }
}

Replay_File Replay_Recorder::Finish_Map(const Game_State::Contest& contest, bool skipped,
                                        const std::vector<std::string>* ai_names) {
    replay_.skipped = skipped;
    const std::size_t count = std::min(replay_.landers.size(), contest.landers.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Game_State::Lander_Entry& entry = contest.landers[i];
        Lander_Record& lander = replay_.landers[i];
        if (ai_names && i < ai_names->size()) {
            lander.ai_name = (*ai_names)[i];
        } else {
            char name[Game_State::Name_Capacity];
            Game_State::Read_AI_Name(entry, name);
            lander.ai_name = name;
        }
        lander.hashes.push_back(Game_State::Lander_State_Hash(entry));
        lander.end = Capture_End_State(entry);
    }
    recording_ = false;
    steps_ = Game_State::Step_Count{};
    // A moved-from record has unspecified contents, so a new one is assigned before returning;
    // Steps() then reads 0.
    Replay_File finished = std::move(replay_);
    replay_ = Replay_File{};
    return finished;
}

}  // namespace Replay
