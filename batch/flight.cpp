/*
 * Flies one planned map in the shared contest state and reports how each lander fared. Fly_Map
 * makes the map's seed the whole schedule, starts the map, runs frames of one simulation step
 * until the map ends, then collects the outcomes, telling the observer of phases and steps on the
 * way. Because the contest state is shared, maps have to be flown one after another.
 */
#include "batch/flight.h"

#include <cmath>

#include "contest/simulation.h"
#include "contest/terrain.h"
#include "pilot_host/channel.h"
#include "platform/shared_library.h"

namespace Batch {

std::int64_t Steps_For(double seconds) {
    // Rounds instead of truncating: 0.29 / 0.01 is 28.999999999999996 in doubles and must give 29
    // steps.
    return static_cast<std::int64_t>(std::llround(seconds / 0.01));
}

Map_Outcome Fly_Map(Game_State::Test_Brain_State& state, const Planned_Map& map,
                    std::int64_t max_steps, Map_Ending ending, Flight_Observer* observer) {
    using namespace Game_State;
    Contest& contest = Contest_Data();
    // Takes the calls when no observer was given, so the loop needs no null tests.
    Flight_Observer nobody;
    Flight_Observer& watch = observer ? *observer : nobody;

    Map_Outcome outcome;
    outcome.index = map.index;
    outcome.seed = map.seed;
    // The schedule holds 256 seeds; a batch run may fly more maps, one at a time.
    contest.schedule.seeds[0] = map.seed;
    contest.schedule.count = 1;
    contest.schedule.current = 0;

    watch.Phase_Begins(Flight_Phase::Loading);
    state.Start_Map();
    watch.Phase_Begins(Flight_Phase::Flying);

    const std::size_t count = contest.landers.size();
    std::vector<std::int64_t> steps(count, 0);
    std::vector<bool> was_flying(count);
    Map_End end = Map_End::Going_On;
    for (std::int64_t step = 1; end == Map_End::Going_On; ++step) {
        // Noted before the frame, so the step in which a lander stops still counts for it: one
        // that stops during step 120 reports 120.
        for (std::size_t i = 0; i < count; ++i) was_flying[i] = contest.landers[i].state == Flying;
        // A frame of exactly one step's length after a whole number of steps runs one step.
        const double limited = Fly_Frame(contest, SIM_STEP);
        for (std::size_t i = 0; i < count; ++i)
            if (was_flying[i]) ++steps[i];
        watch.Step_Done(step, contest);
        const bool flying = Any_Lander_Flying(contest);
        // The step limit is passed on only while some lander still flies.
        end = End_Of_Map(contest, limited, step >= max_steps && flying);
        // With At_Last_Stop the map completes as soon as no lander flies; otherwise it goes on
        // until End_Of_Map ends it.
        if (end == Map_End::Going_On && !flying && ending == Map_Ending::At_Last_Stop)
            end = Map_End::Completed;
    }
    outcome.skipped = end == Map_End::Skipped;

    watch.Phase_Begins(Flight_Phase::Naming);
    const Orvane::Vector3 start = Terrain().lander_start;
    for (std::size_t i = 0; i < count; ++i) {
        Flight_Outcome flight;
        flight.number = contest.lineup.first_number + static_cast<std::uint32_t>(i);
        flight.block = Report_Lander(contest.landers[i], contest.goal_position, start);
        flight.block.flight.left_cave =
            Outside_Rock_Bounds(Terrain(), flight.block.flight.position);
        flight.steps = steps[i];
        // A pilot loaded here tells its exceptions itself; a hosted one's come from its host.
        if (contest.landers[i].module) {
            if (void* query = Orvane::Platform::Find_Symbol(contest.landers[i].module,
                                                            Pilot_Host::Exceptions_Export))
                flight.exceptions = reinterpret_cast<Pilot_Host::Exceptions_Function>(query)();
        }
        outcome.landers.push_back(flight);
    }
    return outcome;
}

}  // namespace Batch
