// Replays of a batch run (--replays DIR): one file per map, DIR/map-NNNN-seed-S.replay (NNNN
// the map's place in the whole schedule, so shards of one contest never write the same name;
// S its seed, so that a map is found by its seed).
//
// Whoever flies records: a Replay_Observer sits in Fly_Map's observer chain and records the
// landers it flies. A worker flies one lander and leaves its record as a part file
// (DIR/.parts/map-NNNN-lander-K.part, in the replay format); the in-process run leaves one part
// holding every lander. When the runner hands the map on, Write_Map_Replay joins the parts into
// the map's replay, in lander order, and removes them. A lander whose flight failed (its
// pilot's process crashed, hung or ended itself) has no part: it is written as failed, at the
// place it was last seen.
//
// Every batch replay starts the goal arrow's animation from its beginning, so the file of a
// map is the same however the run was cut into processes and shards.
#pragma once

#include <cstdint>
#include <string>

#include "batch/flight.h"
#include "replay/replay_format.h"
#include "replay/replay_recorder.h"

namespace Batch {

class Replay_Observer : public Flight_Observer {
public:
    // Passes every event on to `inner` (null: none).
    Replay_Observer(Flight_Observer* inner, const Planned_Map& map) : inner_(inner), map_(map) {}

    void Phase_Begins(Flight_Phase phase) override;
    void Step_Done(std::int64_t step, const Game_State::Contest& contest) override;

    // After Fly_Map: the record of the landers flown, numbered as the contest numbers them.
    Replay::Replay_File Finish(const Map_Outcome& outcome);

private:
    Flight_Observer* inner_;
    Planned_Map map_;
    Replay::Replay_Recorder recorder_;
};

// DIR/map-NNNN-seed-S.replay: the map's place in the schedule and its seed.
std::string Replay_Path(const std::string& dir, int map_index, std::int32_t seed);

// A lander whose flight failed: marked failed, with its end where it was last seen.
Replay::Lander_Record Failed_Record(const Flight_Outcome& flight);

// Creates DIR and DIR/.parts when missing. False with the reason in *error.
bool Prepare_Replay_Directory(const std::string& dir, std::string* error);

// Writes the record of the landers numbered from `first_number` on as a part of its map.
bool Write_Replay_Part(const std::string& dir, int map_index, std::uint32_t first_number,
                       const Replay::Replay_File& part, std::string* error);

// Joins the map's parts into the map's replay (Replay_Path) and removes them. `countdown_flown`
// tells whether the parts' maps ran the three seconds after their last lander stopped (the
// in-process run does, workers end at the stop); when they did not and the map was not
// skipped, the replay gets those steps, as one run of the whole map has them.
bool Write_Map_Replay(const std::string& dir, const Map_Outcome& outcome, bool countdown_flown,
                      std::string* error);

// Removes DIR/.parts once the run is over (when it is empty).
void Remove_Part_Directory(const std::string& dir);

}  // namespace Batch
