#include "flight_pool.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "contest/contest_state.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/scene/components.h"
#include "engine/scene/scene_manager.h"

namespace Quarn_Env {

using Game_State::Lander_Entry;

std::int64_t Steps_For(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds / 0.01));
}

std::mutex& Flight_Lock() {
    static std::mutex lock;
    return lock;
}

// The contest's cave of one seed in a scene set of its own.
struct Cave {
    std::size_t ordinal = 0;  // creation order in its pool
    std::int32_t seed = 0;
    Orvane::SceneSet set;
    std::vector<std::unique_ptr<Orvane::Collision_Line_Component>> components;
    Game_State::Flight_Index index;
    Game_State::Contest contest;  // arena_set and goal_position: what a step reads
    Orvane::Vector3 start{0.0f, 0.0f, 0.0f};
    float start_distance = 0.0f;  // from the start to the goal, x-y plane

    ~Cave() {
        // The components leave the set before the set goes.
        for (auto& component : components) component->On_Removed_From_Scene_Set(&set);
    }
};

namespace {

float Distance_XY(const Orvane::Vector3& a, const Orvane::Vector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

std::unique_ptr<Cave> Build_Cave(std::int32_t seed, std::size_t ordinal) {
    auto cave = std::make_unique<Cave>();
    cave->ordinal = ordinal;
    cave->seed = seed;

    // The contest's cave, built as a map start builds it, into a scratch set: its collision
    // components register there in the arena's order.
    Game_State::Generate_Terrain(seed);
    {
        Orvane::SceneSet scratch;
        Game_State::Add_Terrain_To_Arena(&scratch);
        for (const Orvane::Collision_Line_Component* source : scratch.collision_components) {
            auto copy = std::make_unique<Orvane::Collision_Line_Component>();
            for (const Orvane::Collision_Line& line : source->lines) copy->Add_Line(line);
            cave->components.push_back(std::move(copy));
        }
        cave->start = Game_State::Terrain().lander_start;
        cave->contest.goal_position = Game_State::Terrain().goal_position;
        Game_State::Remove_Terrain();
        if (!scratch.objects.empty() || !scratch.collision_components.empty())
            throw std::logic_error("the cave's objects did not leave the scratch set");
    }
    for (auto& component : cave->components) component->On_Added_To_Scene_Set(&cave->set);
    cave->contest.arena_set = &cave->set;
    cave->start_distance = Distance_XY(cave->start, cave->contest.goal_position);
    cave->index.Build(&cave->set, Game_State::Sensor_Directions, Game_State::Sensor_Count,
                      Game_State::Sensor_Hits_Per_Component);
    return cave;
}

bool Same_Bits(float a, float b) {
    std::uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

}  // namespace

// The remote pilot every lander of the pool flies with: hands the step's action to the
// contest's Step_Lander and checks that the call carries the observation the pool gave out.
class Flight_Pool::Hook : public Game_State::Remote_Pilot {
public:
    const char* Get_AI_Name() override { return "quarn env"; }
    void Set_Focus(bool) override {}
    void Init() override {}
    void Cleanup(float) override {}
    bool Tick(const Game_State::Tick_Call& call, bool* thrust, bool* rotate_left,
              bool* rotate_right, std::int64_t* charged) override {
        // The call's sensors are the lander's own readings, which the observation copied and
        // nothing has written since; the rest is compared value by value.
        const float seen[Scalar_Count] = {call.seconds, call.x,      call.y,      call.vx,  call.vy,
                                          call.angle,   call.goal_x, call.goal_y, call.fuel};
        const float given[Scalar_Count] = {expected[0], expected[1], expected[2],
                                           expected[3], expected[4], expected[5],
                                           expected[6], expected[7], expected[16]};
        std::uint32_t seen_bits[Scalar_Count], given_bits[Scalar_Count];
        std::memcpy(seen_bits, seen, sizeof seen_bits);
        std::memcpy(given_bits, given, sizeof given_bits);
        std::uint32_t differ = 0;
        for (int k = 0; k < Scalar_Count; ++k) differ |= seen_bits[k] ^ given_bits[k];
        if (differ != 0 || call.sensors != expected_sensors) ++mismatches;
        *thrust = (action & Action_Thrust) != 0;
        *rotate_left = (action & Action_Rotate_Left) != 0;
        *rotate_right = (action & Action_Rotate_Right) != 0;
        *charged = 0;
        return true;
    }

    static constexpr int Scalar_Count = 9;
    std::uint8_t action = 0;
    float expected[Observation_Size] = {};
    const float* expected_sensors = nullptr;
    std::uint64_t mismatches = 0;
};

Flight_Pool::Flight_Pool(std::size_t count, std::int64_t max_steps)
    : max_steps_(max_steps),
      flights_(new Flight[count]),
      lander_objects_(new Orvane::Dynamic_Graphic_Object[count]),
      count_(count),
      cave_of_(count, 0),
      ready_(count, 0),
      observations_(new float[count * Observation_Size]()),
      hook_(std::make_unique<Hook>()) {
    if (max_steps < 1) throw std::invalid_argument("a flight needs at least one step");
    for (std::size_t i = 0; i < count; ++i) {
        Flight& flight = flights_[i];
        flight.entry.lander = &lander_objects_[i];
        flight.entry.remote = hook_.get();
        Game_State::Copy_Name(flight.entry.file_name, "quarn_env");
    }
}

Flight_Pool::~Flight_Pool() = default;

std::uint64_t Flight_Pool::Observation_Mismatches() const { return hook_->mismatches; }

Cave& Flight_Pool::Cave_Of(std::int32_t seed) {
    auto found = caves_.find(seed);
    if (found != caves_.end()) return *found->second;
    std::unique_ptr<Cave> cave = Build_Cave(seed, caves_.size());
    Cave& built = *cave;
    caves_.emplace(seed, std::move(cave));
    cave_counts_.assign(caves_.size(), 0);
    return built;
}

void Flight_Pool::Prepare(const std::vector<std::int32_t>& seeds) {
    for (std::int32_t seed : seeds) Cave_Of(seed);
}

void Flight_Pool::Observe(std::size_t i) { Compute_Observation(i, Row(i)); }

void Flight_Pool::Compute_Observation(std::size_t i, float* o) const {
    const Flight& flight = flights_[i];
    const Lander_Entry& lander = flight.entry;
    const Orvane::Vector3 p = lander.lander->position;
    const Orvane::Vector3 v = lander.velocity;
    const Orvane::Vector3 goal = flight.cave->contest.goal_position;
    const float* sensors = flight.sensors;
    // As Step_Lander builds the pilot's call.
    o[0] = Game_State::Sim_Step_Float;
    o[1] = p.x;
    o[2] = static_cast<float>(static_cast<double>(Game_State::Pilot_Frame_Flip) - p.y);
    o[3] = v.x;
    o[4] = -v.y;
    o[5] = -static_cast<float>(lander.angle);
    o[6] = goal.x;
    o[7] = static_cast<float>(static_cast<double>(Game_State::Pilot_Frame_Flip) - goal.y);
    for (int k = 0; k < Game_State::Sensor_Count; ++k) o[8 + k] = sensors[k];
    o[16] = static_cast<float>(lander.fuel * Game_State::Pilot_Fuel_Scale);
}

void Flight_Pool::Start(std::size_t i, std::int32_t seed) {
    if (i >= count_) throw std::out_of_range("no lander of that number");
    Flight& flight = flights_[i];
    Cave& cave = Cave_Of(seed);
    flight.cave = &cave;
    cave_of_[i] = static_cast<std::uint32_t>(cave.ordinal);
    ready_[i] = 1;
    flight.seed = seed;
    flight.steps = 0;
    flight.reward_sum = 0.0;
    Game_State::Reset_Lander_To_Start(flight.entry, cave.start);
    flight.potential = Terms(i).score;
    if (!Same_Bits(flight.potential, Potential(flight))) ++score_mismatches_;
    Game_State::Read_Sensors(cave.index, flight.entry, flight.sensors);
    Observe(i);
}

Game_State::Score_Terms Flight_Pool::Terms(std::size_t i) const {
    if (i >= count_) throw std::out_of_range("no lander of that number");
    const Flight& flight = flights_[i];
    return Game_State::Score_Lander(flight.entry, flight.cave->contest.goal_position,
                                    flight.cave->start);
}

// The reward's potential of every step: the report's rule (Score_Of) on the lander as it stands,
// without the record Score_Lander copies first and the counter's frequency it reads for the
// slow-call penalty (the pool charges no call, so that penalty is 0). The start and end of a
// flight check it against Score_Lander (Score_Mismatches).
float Flight_Pool::Potential(const Flight& flight) const {
    const Lander_Entry& lander = flight.entry;
    Game_State::Score_Inputs end;
    end.state = lander.state;
    end.position = lander.lander->position;
    end.flight_time = lander.flight_time;
    end.fuel = lander.fuel;
    end.impact_speed_total = lander.impact_speed_total;
    return Game_State::Score_Of(end, flight.cave->contest.goal_position,
                                flight.cave->start_distance)
        .score;
}

Step_Result Flight_Pool::Finish_Step(std::size_t i) {
    Flight& flight = flights_[i];
    Step_Result result;
    ++flight.steps;
    result.terminated = flight.entry.state != Game_State::Flying;
    result.truncated = !result.terminated && flight.steps >= max_steps_;
    ready_[i] = result.terminated || result.truncated ? 0 : 1;
    const float potential = Potential(flight);
    if (result.terminated || result.truncated) {
        const float score = Terms(i).score;
        if (!Same_Bits(score, potential)) ++score_mismatches_;
        result.reward = static_cast<double>(score) - flight.reward_sum;
    } else {
        result.reward = static_cast<double>(potential) - static_cast<double>(flight.potential);
    }
    Observe(i);
    flight.reward_sum += result.reward;
    flight.potential = potential;
    return result;
}

Step_Result Flight_Pool::Step(std::size_t i, std::uint8_t action) {
    if (i >= count_) throw std::out_of_range("no lander of that number");
    Flight& flight = flights_[i];
    if (!ready_[i]) throw std::logic_error("step of a flight that has ended: reset it first");
    hook_->action = action;
    Compute_Observation(i, hook_->expected);
    hook_->expected_sensors = flight.sensors;
    Game_State::Step_Lander_Carrying_Readings(flight.cave->contest, flight.cave->index,
                                              flight.entry, flight.sensors);
    return Finish_Step(i);
}

void Flight_Pool::Step_Many(const std::vector<std::uint32_t>& which, const std::uint8_t* actions,
                            Step_Result* results) {
    // A counting sort of the landers by cave, so that each cave's lines and index stay in the
    // cache while its landers fly. The caves are taken first to last and last to first in
    // turn, so that the caves a call ends with, still in the cache, begin the next one.
    const std::uint32_t last = static_cast<std::uint32_t>(cave_counts_.size()) - 1;
    const bool reverse = (check_turn_ & 1) != 0;
    auto slot = [&](std::uint32_t cave) { return reverse ? last - cave : cave; };
    std::fill(cave_counts_.begin(), cave_counts_.end(), 0u);
    for (std::uint32_t i : which) {
        if (i >= count_) throw std::out_of_range("no lander of that number");
        if (!ready_[i]) throw std::logic_error("step of a flight that has ended: reset it first");
        ++cave_counts_[slot(cave_of_[i])];
    }
    std::uint32_t sum = 0;
    for (std::uint32_t& count : cave_counts_) {
        const std::uint32_t here = count;
        count = sum;
        sum += here;
    }
    // One lander a call, in turn, flies through its pilot's call, which checks its
    // observation; the others are handed their flags straight.
    const std::size_t checked = which.empty() ? 0 : check_turn_++ % which.size();
    order_.resize(which.size());
    for (std::uint32_t k = 0; k < which.size(); ++k)
        order_[cave_counts_[slot(cave_of_[which[k]])]++] = k;

    // cave_counts_[c] is now where the landers of the cave after c begin in order_.
    std::size_t k = 0;
    for (std::uint32_t end : cave_counts_) {
        if (k == end) continue;
        Cave& cave = *flights_[which[order_[k]]].cave;
        for (; k < end; ++k) {
            const std::uint32_t position = order_[k];
            const std::uint32_t i = which[position];
            Flight& flight = flights_[i];
            const std::uint8_t action = actions[position];
            // The next lander's position, which its step reads first, and the lines of its
            // flight that a step reads, on their way to the cache.
            if (k + 1 < order_.size()) {
                const std::uint32_t next = which[order_[k + 1]];
                __builtin_prefetch(&lander_objects_[next].position);
                const Flight& ahead = flights_[next];
                __builtin_prefetch(&ahead.entry.state);
                __builtin_prefetch(&ahead.entry.flight_time);
                __builtin_prefetch(&ahead.entry.calm_time);
                __builtin_prefetch(&ahead.cave);
                __builtin_prefetch(&ahead.sensors);
            }
            if (position == checked) {
                hook_->action = action;
                Compute_Observation(i, hook_->expected);
                hook_->expected_sensors = flight.sensors;
                Game_State::Step_Lander_Carrying_Readings(cave.contest, cave.index, flight.entry,
                                                          flight.sensors);
            } else {
                Game_State::Step_Flags flags;
                flags.thrust = (action & Action_Thrust) != 0;
                flags.rotate_left = (action & Action_Rotate_Left) != 0;
                flags.rotate_right = (action & Action_Rotate_Right) != 0;
                Game_State::Step_Lander_With_Flags(cave.contest, cave.index, flight.entry,
                                                   flight.sensors, flags);
            }
            results[position] = Finish_Step(i);
        }
    }
}

}  // namespace Quarn_Env
