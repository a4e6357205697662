/*
 * Records the maps of a batch run and joins the recordings into one replay file for each map.
 * Replay_Observer feeds the recorder while a map is flown, and Finish turns the recording into a
 * part for Write_Replay_Part to store. Write_Map_Replay reads the parts back in lander order, puts
 * in Failed_Record for a failed flight that left none, and writes the joined file.
 * Prepare_Replay_Directory has to run before the first part is written.
 */
#include "batch/replays.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "contest/contest_state.h"
#include "contest/simulation.h"
#include "replay/build_id.h"

namespace Batch {

namespace {

// Pads to four digits and grows beyond them: 7 gives map-0007, 12345 gives map-12345.
std::string Map_Name(int map_index) {
    char text[32];
    std::snprintf(text, sizeof text, "map-%04d", map_index);
    return text;
}

std::string Part_Path(const std::string& dir, int map_index, std::uint32_t first_number) {
    return dir + "/.parts/" + Map_Name(map_index) + "-lander-" + std::to_string(first_number) +
           ".part";
}

bool Make_Directory(const std::string& path, std::string* error) {
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
    *error = path + ": cannot create: " + std::strerror(errno);
    return false;
}

}  // namespace

Replay::Lander_Record Failed_Record(const Flight_Outcome& flight) {
    Replay::Lander_Record lander;
    lander.file_name = flight.block.file_name;
    lander.ai_name = flight.block.ai_name;
    lander.load_index = static_cast<std::uint16_t>(flight.number);
    lander.failed = true;
    // No steps are recorded for this lander, so its hash list gets the length that belongs to zero
    // steps.
    lander.hashes.assign(Replay::Hash_Count(0), 0);
    lander.end.state = flight.block.flight.state;
    lander.end.x = flight.block.flight.position.x;
    lander.end.y = flight.block.flight.position.y;
    lander.end.fuel = flight.block.flight.fuel;
    lander.end.impact_speed_total = flight.block.flight.impact_speed_total;
    lander.end.score = flight.block.terms.score;
    return lander;
}

void Replay_Observer::Phase_Begins(Flight_Phase phase) {
    if (inner_) inner_->Phase_Begins(phase);
    if (phase == Flight_Phase::Flying)
        recorder_.Begin_Map(Game_State::Contest_Data(), map_.seed,
                            static_cast<std::uint32_t>(map_.index));
}

void Replay_Observer::Step_Done(std::int64_t step, const Game_State::Contest& contest) {
    if (inner_) inner_->Step_Done(step, contest);
    recorder_.After_Step(contest);
}

Replay::Replay_File Replay_Observer::Finish(const Map_Outcome& outcome) {
    std::vector<std::string> names;
    for (const Flight_Outcome& flight : outcome.landers) names.push_back(flight.block.ai_name);
    Replay::Replay_File replay =
        recorder_.Finish_Map(Game_State::Contest_Data(), outcome.skipped, &names);
    replay.arrow_clock = Replay::Animation_Clock{};
    // The outcome's lander numbers replace the recorder's, so a part flown with one lander still
    // carries that lander's place in the contest.
    for (std::size_t i = 0; i < replay.landers.size() && i < outcome.landers.size(); ++i)
        replay.landers[i].load_index = static_cast<std::uint16_t>(outcome.landers[i].number);
    return replay;
}

std::string Replay_Path(const std::string& dir, int map_index, std::int32_t seed) {
    return dir + "/" + Map_Name(map_index) + "-seed-" + std::to_string(seed) + ".replay";
}

bool Prepare_Replay_Directory(const std::string& dir, std::string* error) {
    // mkdir makes one level at a time, so DIR has to exist before its .parts.
    return Make_Directory(dir, error) && Make_Directory(dir + "/.parts", error);
}

bool Write_Replay_Part(const std::string& dir, int map_index, std::uint32_t first_number,
                       const Replay::Replay_File& part, std::string* error) {
    return Replay::Write_Replay_File(Part_Path(dir, map_index, first_number), part, error);
}

// rmdir refuses a directory that still holds files, so parts not yet joined survive this call.
void Remove_Part_Directory(const std::string& dir) { rmdir((dir + "/.parts").c_str()); }

std::uint32_t Countdown_Steps() {
    double countdown = Game_State::Map_End_Delay;
    std::uint32_t steps = 0;
    while (countdown > 0.0) {
        countdown -= Game_State::SIM_STEP;
        ++steps;
    }
    return steps;
}

bool Write_Map_Replay(const std::string& dir, const Map_Outcome& outcome, bool countdown_flown,
                      std::string* error) {
    Replay::Replay_File replay;
    replay.build_id = Replay::Harness_Build_Id();
    replay.seed = outcome.seed;
    replay.map_index = static_cast<std::uint32_t>(outcome.index);
    replay.skipped = outcome.skipped;
    std::vector<std::string> parts;
    // The index moves by one for a failed flight without a part, otherwise by the landers in the
    // part: a part with 4 landers takes it from 0 to 4, and the flight there names the next part.
    for (std::size_t i = 0; i < outcome.landers.size();) {
        const Flight_Outcome& flight = outcome.landers[i];
        const std::string path = Part_Path(dir, outcome.index, flight.number);
        Replay::Replay_File part;
        std::string reason;
        // A pilot that failed after its flight was recorded (in Cleanup) still left its part.
        if (!Replay::Read_Replay_File(path, &part, &reason)) {
            // Only a flight known to have failed may lack a readable part; otherwise the join
            // stops and the parts stay on disk.
            if (!flight.failed) {
                *error = reason;
                return false;
            }
            replay.landers.push_back(Failed_Record(flight));
            ++i;
            continue;
        }
        parts.push_back(path);
        replay.build_id = part.build_id;
        replay.drawing = replay.drawing || part.drawing;
        if (part.map_steps > replay.map_steps) replay.map_steps = part.map_steps;
        for (Replay::Lander_Record& lander : part.landers) {
            replay.landers.push_back(std::move(lander));
            ++i;
        }
    }
    // One countdown step is taken as already in map_steps: 500 steps and a countdown of 180 would
    // give 679.
    if (!countdown_flown && !outcome.skipped && !replay.landers.empty())
        replay.map_steps += Countdown_Steps() - 1;
    if (!Replay::Write_Replay_File(Replay_Path(dir, outcome.index, outcome.seed), replay, error))
        return false;
    // The parts go only once the joined file is written, so a failed write loses no recording.
    for (const std::string& part : parts) std::remove(part.c_str());
    return true;
}

}  // namespace Batch
