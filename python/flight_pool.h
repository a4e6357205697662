// The training environment's flights: landers flown through the contest's own step in caves
// kept built, with the action handed in through the contest's remote-pilot hook or straight as
// the step's flags, so that sensors, physics, contacts and scoring are the contest's
// arithmetic and nothing else.
//
// A cave is the contest's cave of a seed, copied line for line (in the arena's component
// order) into a scene set of its own, with its own flight index built with it; a pool keeps
// every cave it has flown in, so many caves stay ready at once. A lander is stepped with
// Step_Lander_Carrying_Readings (through the hook) or Step_Lander_With_Flags against its cave's
// index: the readings where a step leaves the lander are the next observation's and the next
// step's, so the sensors are read once a step.
// Everything that touches the contest's state runs under one process-wide lock (Flight_Lock),
// which makes two pools on two threads safe.
//
// The observation of a lander is what its pilot's Tick receives, in the same order: seconds,
// x, y, vx, vy, angle, goal x, goal y, the eight sensors, fuel (17 floats). The pool computes
// it after each step (also the last: the end state). A step through the remote hook computes
// the observation again as the step begins (what the pool gave out, as nothing moves a lander
// in between), compares its values bit for bit with what the step hands the pilot, checks that
// the call's sensors are the lander's own readings (which the observation copied, and which
// nothing writes between the two), and counts every difference (Observation_Mismatches, always 0
// unless the two drift apart). Step takes every step through the hook. Step_Many takes one lander a
// call through it, each lander of `which` in turn, and hands the others their flags straight
// (Step_Lander_With_Flags, which flies a lander exactly as the hook's answer does) to spare
// the pilot's call: the check then covers a sample of the many landers' steps.
//
// The reward of a step is the change of the flight's score, as Score_Lander would give it if
// the flight ended now (0 at the start); the last step of a flight instead gives the final
// score minus the sum of the rewards so far, so the rewards of a flight added in order in
// double precision give its score.
//
// The landers' states lie in arrays (not one block each), and a step of many takes them cave by
// cave, so that each cave's lines and index serve all its landers while they are in the cache;
// one call takes the caves in their order, the next in the reverse order, so that the caves
// last flown, whose data the cache still holds, are flown again first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "contest/contest.h"
#include "contest/report.h"
#include "contest/simulation.h"
#include "engine/objects/dynamic_graphic_object.h"

namespace Quarn_Env {

constexpr int Observation_Size = 17;
constexpr std::uint8_t Action_Thrust = 1;
constexpr std::uint8_t Action_Rotate_Left = 2;
constexpr std::uint8_t Action_Rotate_Right = 4;

// Steps of `seconds` of flight, as the batch runner's --max-flight counts them.
std::int64_t Steps_For(double seconds);

// The process-wide lock around every use of the contest's flight state.
std::mutex& Flight_Lock();

struct Cave;

// One lander's flight. On whole cache lines (its size is nine), so that the parts a step
// touches lie in as few lines as their places allow.
struct alignas(64) Flight {
    Game_State::Lander_Entry entry;
    Cave* cave = nullptr;
    std::int32_t seed = 0;
    std::int64_t steps = 0;
    double reward_sum = 0.0;
    float potential = 0.0f;                        // the score if the flight ended now
    float sensors[Game_State::Sensor_Count] = {};  // the readings where the lander is
};

// How one step ended for one lander.
struct Step_Result {
    double reward = 0.0;
    bool terminated = false;  // no longer Flying
    bool truncated = false;   // still Flying after the step limit
};

class Flight_Pool {
public:
    // `count` landers, each with at most `max_steps` steps a flight.
    Flight_Pool(std::size_t count, std::int64_t max_steps);
    ~Flight_Pool();
    Flight_Pool(const Flight_Pool&) = delete;
    Flight_Pool& operator=(const Flight_Pool&) = delete;

    std::size_t Size() const { return count_; }
    std::int64_t Max_Steps() const { return max_steps_; }

    // Builds the caves of these seeds now (a later Start of any of them builds nothing).
    // Call with the lock held.
    void Prepare(const std::vector<std::int32_t>& seeds);
    // Lander i at the start of the cave of `seed`, full tank, still, upright. Lock held.
    void Start(std::size_t i, std::int32_t seed);
    // One step of lander i with the action's flags (Action_*); the lander must be flying and
    // under the step limit. Lock held.
    Step_Result Step(std::size_t i, std::uint8_t action);
    // One step of every lander in `which` (each flying), results into `results[k]` for
    // which[k]. The landers are taken cave by cave; one of them, in turn from call to call,
    // through the remote hook. Lock held.
    void Step_Many(const std::vector<std::uint32_t>& which, const std::uint8_t* actions,
                   Step_Result* results);

    const Flight& At(std::size_t i) const { return flights_[i]; }
    // Lander i's observation (Observation_Size floats), where the pool wrote it.
    const float* Observation(std::size_t i) const { return Row(i); }
    // The lander's score terms as the report would give them now (no slow-call penalty: the
    // pool times no call).
    Game_State::Score_Terms Terms(std::size_t i) const;
    std::size_t Cave_Count() const { return caves_.size(); }
    std::uint64_t Observation_Mismatches() const;
    // Flight ends and starts at which the pool's own reckoning of the score (the rewards'
    // potential) differed from Score_Lander's: always 0 unless the two drift apart.
    std::uint64_t Score_Mismatches() const { return score_mismatches_; }
    // Every observation the pool computes from now on goes to out + i x Observation_Size for
    // lander i (Size() x Observation_Size floats) instead of the pool's own array, and
    // Observation reads it there; null: the pool's own array again. A lander's observation is
    // then only where its last start or step since this call wrote it.
    void Write_Observations_To(float* out) { out_ = out; }

private:
    class Hook;
    Cave& Cave_Of(std::int32_t seed);
    void Observe(std::size_t i);
    void Compute_Observation(std::size_t i, float* o) const;
    float* Row(std::size_t i) const {
        return (out_ ? out_ : observations_.get()) + i * Observation_Size;
    }
    float Potential(const Flight& flight) const;
    Step_Result Finish_Step(std::size_t i);

    std::int64_t max_steps_;
    std::map<std::int32_t, std::unique_ptr<Cave>> caves_;
    // Held in arrays, so that the state a step touches lies together, not in scattered blocks.
    std::unique_ptr<Flight[]> flights_;
    std::unique_ptr<Orvane::Dynamic_Graphic_Object[]> lander_objects_;
    std::size_t count_ = 0;
    // Per lander, side by side for Step_Many's sort: its cave's ordinal, and 1 while it may
    // step (started, flying and under the step limit).
    std::vector<std::uint32_t> cave_of_;
    std::vector<std::uint8_t> ready_;
    std::unique_ptr<float[]> observations_;
    float* out_ = nullptr;
    std::uint64_t score_mismatches_ = 0;
    std::unique_ptr<Hook> hook_;
    // Step_Many's order: positions into `which`, grouped by cave.
    std::vector<std::uint32_t> order_;
    std::vector<std::uint32_t> cave_counts_;
    std::uint64_t check_turn_ = 0;  // Step_Many's calls so far
};

}  // namespace Quarn_Env
