// The Python extension `quarn._quarn`: LanderEnv (one lander), VectorEnv (n landers a call)
// and Policy (the learned pilot's forward pass), over Flight_Pool and learned_policy.c.
// The package `quarn` (python/quarn/__init__.py) re-exports them with the spaces.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "contest/simulation.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "flight_pool.h"
#include "learned_policy.h"

namespace py = pybind11;
using Quarn_Env::Flight_Pool;
using Quarn_Env::Observation_Size;
using Quarn_Env::Step_Result;

namespace {

using Float_Array = py::array_t<float, py::array::c_style | py::array::forcecast>;

// The limit is turned into whole steps once, before a pool is built with it. Both tests are
// written as negated comparisons so that NaN is refused too: every comparison with NaN is false,
// so a plain max_flight < 0.01 would let it through.
std::int64_t Checked_Steps(double max_flight) {
    if (!(max_flight >= 0.01) || !(max_flight <= 1.0e7))
        throw py::value_error("max_flight must lie from 0.01 to 1e7 seconds");
    return Quarn_Env::Steps_For(max_flight);
}

// The texts are part of what Python sees in the info of an ended flight; a state outside the three
// named ones gives "?" instead of an error.
const char* State_Name(std::int32_t state) {
    switch (state) {
        case Game_State::Flying:
            return "Flying";
        case Game_State::Crashed:
            return "Crashed";
        case Game_State::Landed:
            return "Landed";
        default:
            return "?";
    }
}

// The exact end of a flight: the score terms and what they were computed from.
py::dict Flight_Info(const Flight_Pool& pool, std::size_t i) {
    // A reference to the pool's live record, not a copy: what is read here is the state where the
    // lander stands now, so this has to run before the lander is started again.
    const Quarn_Env::Flight& flight = pool.At(i);
    const Game_State::Score_Terms t = pool.Terms(i);
    py::dict info;
    info["seed"] = flight.seed;
    info["steps"] = flight.steps;
    info["state"] = State_Name(flight.entry.state);
    info["x"] = flight.entry.lander->position.x;  // world frame
    info["y"] = flight.entry.lander->position.y;
    info["vx"] = flight.entry.velocity.x;  // world frame: y down
    info["vy"] = flight.entry.velocity.y;
    info["angle"] = flight.entry.angle;  // radians, clockwise on screen
    info["flight_time"] = flight.entry.flight_time;
    info["fuel"] = flight.entry.fuel;
    info["impact_speed_total"] = flight.entry.impact_speed_total;
    info["crashed"] = t.crashed;
    info["distance"] = t.distance;
    info["progress"] = t.progress;
    info["distance_term"] = t.distance_term;
    info["near_goal"] = t.near_goal;
    info["landing_bonus"] = t.landing_bonus;
    info["time_term"] = t.time_term;
    info["fuel_left"] = t.fuel_left;
    info["fuel_bonus"] = t.fuel_bonus;
    info["collision_term"] = t.collision_term;
    info["update_penalty"] = t.update_penalty;
    info["score"] = t.score;
    return info;
}

// Turns one Python action into the Action_* bits the pool takes. A Python int is read as the
// bitmask itself; anything else must convert to a one-dimensional array of three flags. Nothing is
// changed in the environment when it throws.
std::uint8_t Action_Of(const py::handle& action) {
    // Python's bool is a subclass of int, so without the second test True would pass as bitmask 1.
    // A bool goes on to the array path instead, where it has no dimension and is refused.
    if (py::isinstance<py::int_>(action) && !py::isinstance<py::bool_>(action)) {
        const long value = action.cast<long>();
        if (value < 0 || value > 7) throw py::value_error("an action bitmask lies from 0 to 7");
        return static_cast<std::uint8_t>(value);
    }
    // ensure gives a null array, with the Python error cleared, when the object cannot become an
    // array; the test for !flags must therefore come before ndim and shape are asked.
    const py::array flags = py::array::ensure(action);
    if (!flags || flags.ndim() != 1 || flags.shape(0) != 3)
        throw py::value_error(
            "an action is three flags (thrust, rotate_left, rotate_right) or "
            "a bitmask 0 .. 7");
    // Bool, integer and float flags all become int64 here, so that one loop reads them. at(k)
    // below follows the array's strides, so a slice of a larger array is read correctly.
    const auto as_int = flags.attr("astype")("int64").cast<py::array_t<std::int64_t>>();
    std::uint8_t bits = 0;
    for (int k = 0; k < 3; ++k) {
        const std::int64_t f = as_int.at(k);
        if (f != 0 && f != 1) throw py::value_error("each flag is 0 or 1");
        // Flag k sets bit k, which matches Action_Thrust = 1, Action_Rotate_Left = 2 and
        // Action_Rotate_Right = 4. The flags (1, 0, 1) give 1 | 4 = 5.
        if (f) bits = static_cast<std::uint8_t>(bits | (1u << k));
    }
    return bits;
}

// The spaces, from the package's pure-Python module.
py::object Observation_Space() {
    // Bounds are open unless set below; the indices follow the observation's order, so a change in
    // that order has to be made here as well.
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> low(Observation_Size, -inf), high(Observation_Size, inf);
    // The first value is the length of a step, which is the same for every step, so its lower and
    // upper bounds coincide.
    low[0] = high[0] = Game_State::Sim_Step_Float;
    // Eight values come before the sensors (seconds, x, y, vx, vy, angle, goal x, goal y), so the
    // eight sensors are at 8 to 15 and the fuel at 16.
    for (std::size_t k = 8; k < 16; ++k) {
        low[k] = 0.0f;
        high[k] = Game_State::Sensor_Scale;
    }
    // A last thrusting step may take the tank a hair below empty.
    low[16] = -0.001f;
    high[16] = 1.0f;
    // The module is imported when a space is first needed, not when the extension loads, because
    // the package itself imports this extension. The arrays are built from a pointer without an
    // owner, so NumPy copies the values and the two vectors may go out of scope.
    return py::module_::import("quarn.spaces")
        .attr("Box")(py::array_t<float>(Observation_Size, low.data()),
                     py::array_t<float>(Observation_Size, high.data()));
}

// Three flags in the order Action_Of reads them: thrust, rotate left, rotate right. The step calls
// accept bitmasks as well, which this space does not describe.
py::object Action_Space() { return py::module_::import("quarn.spaces").attr("MultiBinary")(3); }

// One lander in a pool of size one, index 0 throughout. Reset starts a flight, Step advances it
// until it is terminated or truncated, and after that Step refuses to go on until the next Reset,
// which keeps the pool's rule that a stepped lander is flying and under its step limit.
class Lander_Env {
public:
    // A limit out of range throws while the pool's arguments are worked out, so no pool is built
    // for it. The spaces are made once and the same Python objects are handed out at every read.
    explicit Lander_Env(double max_flight) : pool_(1, Checked_Steps(max_flight)) {
        observation_space = Observation_Space();
        action_space = Action_Space();
    }

    py::tuple Reset(const py::object& seed, const py::object& options) {
        // None and an empty dict both pass, so callers that hand over options as a matter of form
        // still work; a non-empty dict is refused rather than ignored.
        if (!options.is_none()) {
            const py::dict given = options.cast<py::dict>();
            if (py::len(given) != 0) throw py::value_error("LanderEnv.reset takes no options");
        }
        std::int32_t map_seed = 0;
        if (seed.is_none()) {
            // Without a seed the map is the generator's next draw, so successive resets walk
            // through different maps.
            map_seed = static_cast<std::int32_t>(draw_(generator_));
        } else {
            // Read in a wider type first, so that a value such as 2147483648 is caught by the
            // range test instead of wrapping to a negative map seed.
            const long long value = seed.cast<long long>();
            if (value < std::numeric_limits<std::int32_t>::min() ||
                value > std::numeric_limits<std::int32_t>::max())
                throw py::value_error("a map seed is a 32-bit integer");
            map_seed = static_cast<std::int32_t>(value);
            // A given seed also restarts the generator, which makes the whole sequence repeatable:
            // reset(7) followed by two resets without a seed flies the same three maps every time.
            // A negative seed wraps to an unsigned one, -1 to 4294967295.
            generator_.seed(static_cast<std::uint32_t>(map_seed));
        }
        {
            // Starting may have to build a cave, so other Python threads run meanwhile. The order
            // of these two lines matters: the interpreter lock is let go before waiting for the
            // flight lock, and on leaving the flight lock is freed before the interpreter lock is
            // taken back. Neither is thus awaited in a way that could block the other's holder for
            // good.
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(Quarn_Env::Flight_Lock());
            pool_.Start(0, map_seed);
        }
        started_ = true;
        py::dict info;
        info["seed"] = map_seed;
        return py::make_tuple(Observation(), info);
    }

    py::tuple Step(const py::handle& action) {
        if (!started_) throw py::value_error("step before reset: call reset() first");
        // The action is decoded before the lander is touched, so a malformed one raises with the
        // flight exactly where it was.
        const std::uint8_t flags = Action_Of(action);
        Step_Result result;
        {
            // Here the interpreter lock stays held while waiting. That cannot deadlock with the
            // blocks that release it, because they give up the flight lock before they ask for the
            // interpreter lock again.
            std::lock_guard<std::mutex> lock(Quarn_Env::Flight_Lock());
            result = pool_.Step(0, flags);
        }
        const bool ended = result.terminated || result.truncated;
        // Closes the gate until the next Reset. The pool still holds the ended flight, so the info
        // and the observation below describe its last state.
        if (ended) started_ = false;
        py::dict info = ended ? Flight_Info(pool_, 0) : py::dict();
        return py::make_tuple(Observation(), result.reward, result.terminated, result.truncated,
                              info);
    }

    std::uint64_t Mismatches() const { return pool_.Observation_Mismatches(); }
    std::uint64_t Score_Mismatches() const { return pool_.Score_Mismatches(); }
    // The limit in whole steps expressed in seconds again, 30000 steps as 300; it is derived from
    // the pool's count and not kept from the constructor's argument.
    double Max_Flight() const { return static_cast<double>(pool_.Max_Steps()) * 0.01; }

    py::object observation_space, action_space;

private:
    // Building the array from a bare pointer copies the 17 floats, so an observation handed to
    // Python keeps its values when the next step writes over the pool's row.
    py::array_t<float> Observation() const {
        return py::array_t<float>(Observation_Size, pool_.Observation(0));
    }

    Flight_Pool pool_;
    // Seeded from the system's random source, so resets without a seed differ from run to run
    // until a reset with a seed fixes the sequence.
    std::mt19937 generator_{std::random_device{}()};
    // Drawn maps are 1 and up; zero and negative map seeds can be flown by naming them in Reset.
    std::uniform_int_distribution<std::int32_t> draw_{1, std::numeric_limits<std::int32_t>::max()};
    // True from a Reset until the step that ends the flight.
    bool started_ = false;
};

// The arrays a VectorEnv step fills and returns: the env's own, or fresh ones (copy). The
// final_* rows of a lander whose flight did not end in the step hold NaN (observation and
// score), seed 0, state -1 and 0 steps.
struct Step_Arrays {
    // Only the final_* arrays are filled here. The others start with undefined contents, as the
    // step that uses them writes all n entries; a new array that is not written for every lander
    // needs a fill value of its own.
    explicit Step_Arrays(std::size_t n)
        : obs({static_cast<py::ssize_t>(n), py::ssize_t{Observation_Size}}),
          final_obs({static_cast<py::ssize_t>(n), py::ssize_t{Observation_Size}}),
          rewards(static_cast<py::ssize_t>(n)),
          final_score(static_cast<py::ssize_t>(n)),
          terminated(static_cast<py::ssize_t>(n)),
          truncated(static_cast<py::ssize_t>(n)),
          ended(static_cast<py::ssize_t>(n)),
          final_seed(static_cast<py::ssize_t>(n)),
          seed(static_cast<py::ssize_t>(n)),
          final_state(static_cast<py::ssize_t>(n)),
          final_steps(static_cast<py::ssize_t>(n)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::fill_n(final_obs.mutable_data(), n * Observation_Size, nan);
        std::fill_n(final_score.mutable_data(), n, std::numeric_limits<double>::quiet_NaN());
        std::fill_n(final_seed.mutable_data(), n, 0);
        std::fill_n(final_state.mutable_data(), n, std::int8_t{-1});
        std::fill_n(final_steps.mutable_data(), n, 0);
    }
    // Lander i's final_* row as for a flight that did not end.
    void Clear_Final(std::size_t i) {
        // Rows lie one after the other, so lander 2's begins at float 2 x 17 = 34.
        float* row = final_obs.mutable_data() + i * Observation_Size;
        std::fill(row, row + Observation_Size, std::numeric_limits<float>::quiet_NaN());
        final_score.mutable_data()[i] = std::numeric_limits<double>::quiet_NaN();
        final_seed.mutable_data()[i] = 0;
        final_state.mutable_data()[i] = -1;
        final_steps.mutable_data()[i] = 0;
    }

    // These are handles to NumPy arrays: copying one shares its buffer. Arrays returned from the
    // env's own set therefore change under the caller at the next step, which is what the copy
    // option avoids.
    py::array_t<float> obs, final_obs;
    py::array_t<double> rewards, final_score;
    py::array_t<bool> terminated, truncated, ended;
    py::array_t<std::int32_t> final_seed, seed;
    py::array_t<std::int8_t> final_state;
    py::array_t<std::int64_t> final_steps;
};

// Many landers flown in step over a list of map seeds. Reset deals the list out to the landers,
// and Step restarts a lander whose flight ended on the list's next seed within the same call, so
// all of them are flying when the next Step begins. Evaluate uses the same pool and scratch arrays
// to fly one flight each without restarts, and leaves the env needing a Reset.
class Vector_Env {
public:
    Vector_Env(std::size_t n, std::vector<std::int32_t> seeds, double max_flight, bool copy)
        : pool_(n, Checked_Steps(max_flight)), seeds_(std::move(seeds)), copy_(copy), own_(n) {
        if (n < 1) throw py::value_error("a VectorEnv needs at least one lander");
        if (seeds_.empty()) throw py::value_error("a VectorEnv needs at least one map seed");
        observation_space = Observation_Space();
        action_space = Action_Space();
        // The fixed list 0 .. n-1 that Step hands to Step_Many. With it, position k and lander k
        // are the same, so actions_ and results_ can be indexed by lander there.
        which_.resize(n);
        for (std::size_t i = 0; i < n; ++i) which_[i] = static_cast<std::uint32_t>(i);
        results_.resize(n);
        actions_.resize(n);
        seed_now_.assign(n, 0);
        // Nothing below touches a Python object, so the caves, the slow part, are built with other
        // Python threads running.
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> lock(Quarn_Env::Flight_Lock());
        pool_.Prepare(seeds_);
    }

    // The seed list replaced, its missing caves built.
    void Replace_Seeds(const py::object& seeds) {
        // The list is converted and checked before seeds_ is assigned, so an empty or unreadable
        // list leaves the old one in force.
        std::vector<std::int32_t> given = seeds.cast<std::vector<std::int32_t>>();
        if (given.empty()) throw py::value_error("a VectorEnv needs at least one map seed");
        seeds_ = std::move(given);
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> lock(Quarn_Env::Flight_Lock());
        pool_.Prepare(seeds_);
    }

    py::tuple Reset(const py::object& seeds) {
        if (!seeds.is_none()) Replace_Seeds(seeds);
        const std::size_t n = pool_.Size();
        // The observations go where they are returned: the env's buffer or a fresh array.
        py::array_t<float> obs =
            copy_ ? py::array_t<float>({static_cast<py::ssize_t>(n), py::ssize_t{Observation_Size}})
                  : own_.obs;
        py::array_t<std::int32_t> seed_now =
            copy_ ? py::array_t<std::int32_t>(static_cast<py::ssize_t>(n)) : own_.seed;
        // The bare pointers are taken while the interpreter lock is held; the block below then
        // works on memory alone.
        float* obs_out = obs.mutable_data();
        std::int32_t* seed_out = seed_now.mutable_data();
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(Quarn_Env::Flight_Lock());
            pool_.Write_Observations_To(obs_out);
            // The seeds are dealt round: with 5 landers and 3 seeds the landers get entries 0, 1,
            // 2, 0, 1.
            for (std::size_t i = 0; i < n; ++i) Start(i, seeds_[i % seeds_.size()]);
            // The pool must not keep this pointer past the call: a fresh array belongs to the
            // caller, and its memory goes when the caller drops it.
            pool_.Write_Observations_To(nullptr);
            std::memcpy(seed_out, seed_now_.data(), sizeof(std::int32_t) * n);
        }
        if (!copy_) {
            // The env's own final_* arrays may still show the flights that ended in the last step;
            // without this they would remain visible after the reset. Fresh arrays are new at each
            // step and need no clearing.
            for (std::uint32_t i : last_ended_) own_.Clear_Final(i);
        }
        last_ended_.clear();
        // The list goes on where the dealing stopped: with 5 landers and 3 seeds the next restart
        // takes entry 5 % 3 = 2.
        cursor_ = n % seeds_.size();
        started_ = true;
        py::dict info;
        info["seed"] = seed_now;
        return py::make_tuple(obs, info);
    }

    py::tuple Step(const py::array& actions) {
        if (!started_) throw py::value_error("step before reset: call reset() first");
        // Done before anything is cleared or stepped, so a bad action raises with all landers and
        // the returned buffers unchanged.
        Read_Actions(actions);
        const std::size_t n = pool_.Size();
        // With copy, fresh arrays that the step fills itself, so nothing is copied after it.
        std::unique_ptr<Step_Arrays> fresh = copy_ ? std::make_unique<Step_Arrays>(n) : nullptr;
        Step_Arrays& out = copy_ ? *fresh : own_;
        if (!copy_) {
            // Only rows set by the previous step are put back, so the cost follows the number of
            // flights that ended and not n. The list must be walked before it is emptied below.
            for (std::uint32_t i : last_ended_) out.Clear_Final(i);
        }
        last_ended_.clear();
        bool* ended = out.ended.mutable_data();
        double* rewards = out.rewards.mutable_data();
        bool* terminated = out.terminated.mutable_data();
        bool* truncated = out.truncated.mutable_data();
        float* final_obs = out.final_obs.mutable_data();
        double* final_score = out.final_score.mutable_data();
        std::int32_t* final_seed = out.final_seed.mutable_data();
        std::int8_t* final_state = out.final_state.mutable_data();
        std::int64_t* final_steps = out.final_steps.mutable_data();
        std::int32_t* seed_out = out.seed.mutable_data();
        float* obs_out = out.obs.mutable_data();
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(Quarn_Env::Flight_Lock());
            // Every lander's observation is computed in the step (and again at a restart),
            // written where it is returned.
            pool_.Write_Observations_To(obs_out);
            pool_.Step_Many(which_, actions_.data(), results_.data());
            for (std::size_t i = 0; i < n; ++i) {
                // r, the rewards and the two flags belong to the step just flown, also for a
                // lander that is restarted further down; its row in obs will then already be the
                // first observation of the new flight.
                const Step_Result& r = results_[i];
                rewards[i] = r.reward;
                terminated[i] = r.terminated;
                truncated[i] = r.truncated;
                ended[i] = r.terminated || r.truncated;
                if (!ended[i]) continue;
                // The ended flight's last observation and score, then the next map of the list.
                const Quarn_Env::Flight& flight = pool_.At(i);
                // The order from here to Start is essential: Start writes the new flight's first
                // observation over this row and resets the flight that `flight` refers to, so the
                // observation, score, seed, state and steps must all be taken first.
                std::memcpy(final_obs + i * Observation_Size, pool_.Observation(i),
                            sizeof(float) * Observation_Size);
                final_score[i] = static_cast<double>(pool_.Terms(i).score);
                final_seed[i] = flight.seed;
                final_state[i] = static_cast<std::int8_t>(flight.entry.state);
                final_steps[i] = flight.steps;
                last_ended_.push_back(static_cast<std::uint32_t>(i));
                // Landers that end in the same step take seeds in order of their index, so a run
                // with the same seeds and actions hands out the same maps.
                Start(i, seeds_[cursor_]);
                // Wraps to the start of the list: with 3 seeds, 2 is followed by 0.
                cursor_ = (cursor_ + 1) % seeds_.size();
            }
            pool_.Write_Observations_To(nullptr);
            // Copied after the restarts, so seed names the map of the returned observation, while
            // final_seed names the map of the flight that ended.
            std::memcpy(seed_out, seed_now_.data(), sizeof(std::int32_t) * n);
        }
        py::dict info;
        info["final_observation"] = out.final_obs;
        // The mask for all final_* entries: where it is false the row holds the filler values.
        info["_final_observation"] = out.ended;
        info["final_score"] = out.final_score;
        info["final_seed"] = out.final_seed;
        info["final_state"] = out.final_state;
        info["final_steps"] = out.final_steps;
        info["seed"] = out.seed;
        // The fresh set is destroyed on return, but the tuple and the dict hold references to its
        // arrays, so their buffers live on with the caller.
        return py::make_tuple(out.obs, out.rewards, out.terminated, out.truncated, info);
    }

    // Every lander's first flight from reset()'s start (on `seeds` when given, which then
    // replace the list as in reset), flown to its end with the flags of
    // policies[groups[i]] at every step (decided in C++ on the observation the step before
    // gave, as the pilot decides), and nothing else: the landers are not started again, so a
    // step after this needs a reset first. Returns the contest score, whether the flight was
    // cut at max_flight (truncated) and its steps, each of shape (n,).
    py::tuple Evaluate(const std::vector<const Quarn_Policy*>& policies,
                       const py::array_t<std::int64_t>& groups, const py::object& seeds) {
        if (!seeds.is_none()) Replace_Seeds(seeds);
        const std::size_t n = pool_.Size();
        if (groups.ndim() != 1 || static_cast<std::size_t>(groups.shape(0)) != n)
            throw py::value_error("groups: shape (n,), one policy index a lander");
        const std::int64_t* g = groups.data();
        // One policy pointer per lander, resolved and range-checked before any flight starts, so
        // the loop below needs no checks and no Python objects.
        std::vector<const Quarn_Policy*> chosen(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (g[i] < 0 || static_cast<std::size_t>(g[i]) >= policies.size())
                throw py::value_error("a group names no policy of the list");
            chosen[i] = policies[static_cast<std::size_t>(g[i])];
        }
        py::array_t<double> scores(static_cast<py::ssize_t>(n));
        py::array_t<bool> cut(static_cast<py::ssize_t>(n));
        py::array_t<std::int64_t> steps(static_cast<py::ssize_t>(n));
        double* score = scores.mutable_data();
        bool* truncated = cut.mutable_data();
        std::int64_t* step_count = steps.mutable_data();
        // Set before the first flight begins: the landers end up in finished flights, which
        // Step_Many must not be given, so Step has to refuse until a Reset.
        started_ = false;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(Quarn_Env::Flight_Lock());
            // The landers still in the air, by index. It shrinks as flights end, and a lander
            // leaves it once, at which point its three result entries are written.
            std::vector<std::uint32_t> flying(n);
            // The policies decide on the pool's own observations, which no caller can reach
            // (another thread may write into a returned buffer while the flights go).
            pool_.Write_Observations_To(nullptr);
            for (std::size_t i = 0; i < n; ++i) {
                Start(i, seeds_[i % seeds_.size()]);
                flying[i] = static_cast<std::uint32_t>(i);
            }
            // This ends because the pool reports a lander that is still flying at the step limit
            // as truncated, so no lander stays in the list beyond max_steps rounds.
            while (!flying.empty()) {
                // actions_ and results_ go by position in `flying`, not by lander: with flying =
                // {1, 4}, actions_[1] is lander 4's. The policy and the observation are looked up
                // by lander.
                for (std::size_t k = 0; k < flying.size(); ++k)
                    actions_[k] = static_cast<std::uint8_t>(
                        Quarn_Policy_Decide(chosen[flying[k]], pool_.Observation(flying[k])));
                pool_.Step_Many(flying, actions_.data(), results_.data());
                // The list is packed in place. kept is never ahead of k, so an entry is read
                // before it can be overwritten: {0, 1, 2, 3} with lander 1 ended becomes {0, 2,
                // 3}, still in rising order.
                std::size_t kept = 0;
                for (std::size_t k = 0; k < flying.size(); ++k) {
                    const std::uint32_t i = flying[k];
                    const Step_Result& r = results_[k];
                    if (r.terminated || r.truncated) {
                        // Read straight after the step that ended the flight; the lander is not
                        // started again, so the pool still holds its end state.
                        score[i] = static_cast<double>(pool_.Terms(i).score);
                        truncated[i] = r.truncated;
                        step_count[i] = pool_.At(i).steps;
                    } else {
                        flying[kept++] = i;
                    }
                }
                flying.resize(kept);
            }
        }
        return py::make_tuple(scores, cut, steps);
    }

    // Builds caves ahead of use without touching the env's own seed list or the flights under way;
    // a later restart on one of these seeds then builds nothing.
    void Prepare_Caves(const std::vector<std::int32_t>& seeds) {
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> lock(Quarn_Env::Flight_Lock());
        pool_.Prepare(seeds);
    }

    std::size_t Size() const { return pool_.Size(); }
    std::uint64_t Mismatches() const { return pool_.Observation_Mismatches(); }
    std::uint64_t Score_Mismatches() const { return pool_.Score_Mismatches(); }
    std::size_t Cave_Count() const { return pool_.Cave_Count(); }

    py::object observation_space, action_space;

private:
    // Lander i at the start of the cave of `seed`. Lock held.
    void Start(std::size_t i, std::int32_t seed) {
        // All starts of this class go through here, so that seed_now_ keeps pace with the pool;
        // the seed arrays returned to Python are plain copies of it.
        pool_.Start(i, seed);
        seed_now_[i] = seed;
    }

    // Brings the accepted forms of a batch of actions to one byte per lander in actions_. The
    // forms are told apart by shape, and every value is checked before it is stored, because the
    // pool takes the bytes as they are.
    void Read_Actions(const py::array& given) {
        const std::size_t n = pool_.Size();
        const py::array a = py::array::ensure(given);
        if (!a) throw py::value_error("actions must be an array");
        // Reading through the bare pointer needs bytes that lie next to each other, hence the test
        // of the layout flag. A strided slice fails it and takes the converting path below.
        if (a.ndim() == 1 && static_cast<std::size_t>(a.shape(0)) == n &&
            a.dtype().is(py::dtype::of<std::uint8_t>()) && (a.flags() & py::array::c_style)) {
            // Bitmasks as bytes (what decide_groups gives): read in place, no conversion.
            const auto* b = static_cast<const std::uint8_t*>(a.data());
            for (std::size_t i = 0; i < n; ++i) {
                if (b[i] > 7) throw py::value_error("an action bitmask lies in 0 .. 7");
                actions_[i] = b[i];
            }
            return;
        }
        if (a.ndim() == 1 && static_cast<std::size_t>(a.shape(0)) == n) {
            // Widened to int64 so that the range test sees the true value: narrowed to a byte
            // first, 256 would turn into 0 and pass.
            const auto bits = a.attr("astype")("int64").cast<py::array_t<std::int64_t>>();
            const std::int64_t* b = bits.data();
            for (std::size_t i = 0; i < n; ++i) {
                if (b[i] < 0 || b[i] > 7) throw py::value_error("an action bitmask lies in 0 .. 7");
                actions_[i] = static_cast<std::uint8_t>(b[i]);
            }
            return;
        }
        if (a.ndim() == 2 && static_cast<std::size_t>(a.shape(0)) == n && a.shape(1) == 3) {
            // The cast to a row-major array matters: astype keeps the layout of its input, and for
            // a column-major one the index i * 3 + k below would mix the flags of different
            // landers.
            const auto flags =
                a.attr("astype")("int64")
                    .cast<py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>>();
            const std::int64_t* f = flags.data();
            for (std::size_t i = 0; i < n; ++i) {
                std::uint8_t bits = 0;
                for (int k = 0; k < 3; ++k) {
                    const std::int64_t v = f[i * 3 + static_cast<std::size_t>(k)];
                    if (v != 0 && v != 1) throw py::value_error("each flag is 0 or 1");
                    // The same bit order as in Action_Of, so a row of flags and a single action
                    // mean the same thing.
                    if (v) bits = static_cast<std::uint8_t>(bits | (1u << k));
                }
                actions_[i] = bits;
            }
            return;
        }
        throw py::value_error("actions: shape (n,) of bitmasks 0 .. 7 or (n, 3) of flags");
    }

    Flight_Pool pool_;
    std::vector<std::int32_t> seeds_;
    bool copy_;
    // The entry of seeds_ that the next lander to end its flight will be started on.
    std::size_t cursor_ = 0;
    bool started_ = false;
    std::vector<std::uint32_t> which_;
    // Scratch for a step's results and actions, sized for n landers once; Evaluate uses the front
    // part for those still flying.
    std::vector<Step_Result> results_;
    std::vector<std::uint8_t> actions_;
    std::vector<std::int32_t> seed_now_;     // every lander's map seed
    Step_Arrays own_;                        // returned when not copying
    std::vector<std::uint32_t> last_ended_;  // the landers whose final_* rows are set
};

// Lets a unique_ptr give the policy back through the C library's own free function; the default
// delete would not match how it was made.
struct Policy_Free {
    void operator()(Quarn_Policy* p) const { Quarn_Policy_Free(p); }
};

// Owns one policy of the C library. Python gets instances from from_bytes or load_policy, both of
// which throw when the library returns null, so the pointer held by such an instance is never
// null.
class Policy {
public:
    // Takes ownership: the caller must not free p afterwards.
    explicit Policy(Quarn_Policy* p) : policy_(p) {}

    static std::shared_ptr<Policy> From_Bytes(const py::bytes& data) {
        // A copy with its length, so zero bytes inside the data do not cut it short.
        const std::string bytes = data;
        // Starts as an empty string, so that the message below is well formed even if nothing is
        // written into it.
        char error[256] = "";
        Quarn_Policy* p = Quarn_Policy_Read(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            bytes.size(), error, sizeof error);
        if (!p) throw py::value_error(std::string("not a usable policy: ") + error);
        return std::make_shared<Policy>(p);
    }
    static std::shared_ptr<Policy> Load(const std::string& path) {
        char error[256] = "";
        Quarn_Policy* p = Quarn_Policy_Load(path.c_str(), error, sizeof error);
        if (!p) throw py::value_error(std::string("not a usable policy: ") + error);
        return std::make_shared<Policy>(p);
    }

    // One observation (17,) gives an int; many (m, 17) give an array of m bitmasks.
    py::object Decide(const Float_Array& obs) const {
        // Float_Array has already brought the input to row-major 32-bit floats, copying when
        // needed, so data() can be read as consecutive values whatever the caller passed.
        if (obs.ndim() == 1 && obs.shape(0) == Observation_Size)
            return py::int_(Quarn_Policy_Decide(policy_.get(), obs.data()));
        if (obs.ndim() != 2 || obs.shape(1) != Observation_Size)
            throw py::value_error("observations: shape (17,) or (m, 17)");
        const py::ssize_t m = obs.shape(0);
        py::array_t<std::uint8_t> out(m);
        // The output pointer is taken before the interpreter lock is released. Zero rows are
        // allowed: the loop does not run and an empty array is returned.
        std::uint8_t* o = out.mutable_data();
        const float* in = obs.data();
        {
            py::gil_scoped_release unlocked;
            for (py::ssize_t i = 0; i < m; ++i)
                o[i] = static_cast<std::uint8_t>(
                    Quarn_Policy_Decide(policy_.get(), in + i * Observation_Size));
        }
        // The return type is py::object, so the move hands over the array's reference instead of
        // taking a second one.
        return std::move(out);
    }
    // The values the library computes for one observation, QUARN_POLICY_OUTPUTS of them, without
    // turning them into a bitmask; unlike Decide it takes no batch.
    py::array_t<float> Outputs(const Float_Array& obs) const {
        if (obs.ndim() != 1 || obs.shape(0) != Observation_Size)
            throw py::value_error("an observation: shape (17,)");
        py::array_t<float> out(QUARN_POLICY_OUTPUTS);
        Quarn_Policy_Outputs(policy_.get(), obs.data(), out.mutable_data());
        return out;
    }
    std::size_t Parameter_Count() const { return Quarn_Policy_Parameter_Count(policy_.get()); }
    // A borrowed pointer: whoever uses it must keep this Policy alive for as long.
    const Quarn_Policy* Get() const { return policy_.get(); }

private:
    std::unique_ptr<Quarn_Policy, Policy_Free> policy_;
};

// Row i decided by policies[groups[i]]: a population's decisions in one call.
py::array_t<std::uint8_t> Decide_Groups(const std::vector<std::shared_ptr<Policy>>& policies,
                                        const py::array_t<std::int64_t>& groups,
                                        const Float_Array& obs) {
    if (obs.ndim() != 2 || obs.shape(1) != Observation_Size || groups.ndim() != 1 ||
        groups.shape(0) != obs.shape(0))
        throw py::value_error("observations (m, 17) and groups (m,)");
    const py::ssize_t m = obs.shape(0);
    const std::int64_t* g = groups.data();
    // All indices are checked before the loop that uses them, which can then look up raw[g[i]]
    // unguarded. With an empty policy list any row is refused here.
    for (py::ssize_t i = 0; i < m; ++i)
        if (g[i] < 0 || static_cast<std::size_t>(g[i]) >= policies.size())
            throw py::value_error("a group names no policy of the list");
    // Plain pointers gathered while the interpreter lock is held; the shared pointers in
    // `policies` keep the objects alive until the call returns.
    std::vector<const Quarn_Policy*> raw;
    for (const auto& p : policies) {
        // None in a Python list arrives as an empty shared pointer, and Get would follow it.
        if (!p) throw py::value_error("None in the policy list");
        raw.push_back(p->Get());
    }
    py::array_t<std::uint8_t> out(m);
    std::uint8_t* o = out.mutable_data();
    const float* in = obs.data();
    {
        py::gil_scoped_release unlocked;
        for (py::ssize_t i = 0; i < m; ++i)
            o[i] = static_cast<std::uint8_t>(Quarn_Policy_Decide(
                raw[static_cast<std::size_t>(g[i])], in + i * Observation_Size));
    }
    return out;
}

}  // namespace

// The name _quarn must stay the same as the built module's file name, since Python looks up the
// init function by it.
PYBIND11_MODULE(_quarn, m) {
    m.doc() = "Quarn Lander's training environment over the contest's own flight";
    m.attr("OBSERVATION_SIZE") = Observation_Size;
    m.attr("SIM_STEP") = Game_State::SIM_STEP;

    // The defaults here are what Python callers get: 300 seconds a flight and a map drawn at
    // random when reset is given no seed.
    py::class_<Lander_Env>(m, "LanderEnv")
        .def(py::init<double>(), py::arg("max_flight") = 300.0)
        .def("reset", &Lander_Env::Reset, py::arg("seed") = py::none(),
             py::arg("options") = py::none())
        .def("step", &Lander_Env::Step, py::arg("action"))
        .def("close", [](Lander_Env&) {})
        .def_readonly("observation_space", &Lander_Env::observation_space)
        .def_readonly("action_space", &Lander_Env::action_space)
        .def_property_readonly("max_flight", &Lander_Env::Max_Flight)
        .def_property_readonly("observation_mismatches", &Lander_Env::Mismatches)
        .def_property_readonly("score_mismatches", &Lander_Env::Score_Mismatches);

    // Copying is on by default, so arrays from earlier steps stay valid; with copy=False the
    // returned arrays are reused from call to call.
    py::class_<Vector_Env>(m, "VectorEnv")
        .def(py::init<std::size_t, std::vector<std::int32_t>, double, bool>(), py::arg("n"),
             py::arg("seeds"), py::arg("max_flight") = 300.0, py::arg("copy") = true)
        .def("reset", &Vector_Env::Reset, py::arg("seeds") = py::none())
        .def("prepare", &Vector_Env::Prepare_Caves, py::arg("seeds"))
        .def(
            "evaluate",
            [](Vector_Env& env, const std::vector<std::shared_ptr<Policy>>& policies,
               const py::array_t<std::int64_t>& groups, const py::object& seeds) {
                // Unwraps the Python-side policies for Evaluate, which works on plain pointers.
                // The argument list lives until this lambda returns, so they stay valid through
                // the flights.
                std::vector<const Quarn_Policy*> raw;
                for (const auto& p : policies) {
                    if (!p) throw py::value_error("None in the policy list");
                    raw.push_back(p->Get());
                }
                return env.Evaluate(raw, groups, seeds);
            },
            py::arg("policies"), py::arg("groups"), py::arg("seeds") = py::none())
        .def("step", &Vector_Env::Step, py::arg("actions"))
        .def("close", [](Vector_Env&) {})
        .def_property_readonly("num_envs", &Vector_Env::Size)
        .def_property_readonly("cave_count", &Vector_Env::Cave_Count)
        .def_readonly("single_observation_space", &Vector_Env::observation_space)
        .def_readonly("single_action_space", &Vector_Env::action_space)
        .def_property_readonly("observation_mismatches", &Vector_Env::Mismatches)
        .def_property_readonly("score_mismatches", &Vector_Env::Score_Mismatches);

    // The shared_ptr holder is needed because the loaders return one and evaluate and
    // decide_groups take lists of them. No constructor is bound, so Policy() raises in Python.
    py::class_<Policy, std::shared_ptr<Policy>>(m, "Policy")
        .def_static("from_bytes", &Policy::From_Bytes, py::arg("data"))
        .def("decide", &Policy::Decide, py::arg("observation"))
        .def("outputs", &Policy::Outputs, py::arg("observation"))
        .def_property_readonly("parameter_count", &Policy::Parameter_Count);
    m.def("load_policy", &Policy::Load, py::arg("path"));
    m.def("decide_groups", &Decide_Groups, py::arg("policies"), py::arg("groups"),
          py::arg("observations"));
}
