/*
 * Runs a child process for each (map, lander) pair and gathers the results in the runner through
 * shared memory. Fly_In_Workers keeps a queue of flights and a pool of slots: a flight takes a
 * slot, its child runs Run_Flight and writes there through Slot_Observer, and the runner reads the
 * result after it has reaped the child. Data in a slot is filled in before the atomic that
 * announces it, so the runner can tell a whole record from a half-written one. Results are stored
 * by map and lander number, and deliver_ready hands finished maps on in schedule order.
 */
#include "batch/workers.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <new>

#include <sys/mman.h>

#include "batch/child_process.h"
#include "batch/replays.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "contest/terrain.h"
#include "platform/counter.h"

namespace Batch {

namespace {

using Game_State::Flight_Record;

// How the harness side of a child ended; anything else was the pilot's doing.
enum : std::uint32_t { Ending_None = 0, Ending_Normal, Ending_Exception, Ending_Load_Failed };

struct Snapshot {
    Flight_Record flight;
    std::int64_t steps = 0;
};

// One worker's shared record. The child writes, the parent reads; a snapshot is written into
// the buffer not published and then published, so the last published one is always whole.
struct Flight_Slot {
    std::atomic<std::uint32_t> phase;
    std::atomic<long long> phase_started_ns;  // when the current pilot call may have begun
    std::atomic<std::uint64_t> published;     // snapshots published; the last is [n % 2]
    Snapshot snapshots[2];
    std::atomic<std::uint32_t> result_ready;
    Game_State::Lander_Block block;
    std::int64_t steps;
    std::uint32_t skipped;
    std::atomic<std::uint32_t> ending;
    char reason[512];
};

// A lock hidden inside an atomic would belong to one process, and so would not order the child's
// writes against the runner's reads.
static_assert(std::atomic<long long>::is_always_lock_free, "shared counters must be lock-free");

// The workers' slots, each on pages of its own, so that a child can give up every slot but its
// own: a pilot can then scribble over nothing of another flight.
struct Slot_Pages {
    char* base = nullptr;
    std::size_t stride = 0;
    int count = 0;

    Flight_Slot* At(int s) const {
        return reinterpret_cast<Flight_Slot*>(base + stride * static_cast<std::size_t>(s));
    }
    void Keep_Only(int own) const {
        for (int s = 0; s < count; ++s)
            if (s != own) munmap(base + stride * static_cast<std::size_t>(s), stride);
    }
};

// Text a child wrote: whatever the pilot did to it, it ends within its array.
template <std::size_t N>
void Terminate(char (&text)[N]) {
    text[N - 1] = '\0';
}

Flight_Slot* Active_Slot = nullptr;  // the child's own slot, for its terminate handler

void Set_Reason(Flight_Slot* slot, const char* text) {
    std::snprintf(slot->reason, sizeof slot->reason, "%s", text);
}

// A pilot's exception that could not unwind to the child's handler ends here.
[[noreturn]] void On_Terminate() {
    // An ending already recorded is kept. The abort below looks like a signal to the runner, which
    // checks the ending first and so reports the exception.
    if (Active_Slot && Active_Slot->ending.load() == Ending_None) {
        Set_Reason(Active_Slot, "an exception left the pilot's call and could not be caught");
        Active_Slot->ending.store(Ending_Exception);
    }
    std::abort();
}

class Slot_Observer : public Flight_Observer {
public:
    explicit Slot_Observer(Flight_Slot* slot) : slot_(slot) {}
    void Phase_Begins(Flight_Phase phase) override {
        // The start time is stored before the phase, and the runner reads the phase first. Once it
        // sees the new phase it cannot pair it with the previous call's start time and end a call
        // that has just begun.
        slot_->phase_started_ns.store(Monotonic_Nanoseconds());
        slot_->phase.store(static_cast<std::uint32_t>(phase));
    }
    void Step_Done(std::int64_t, const Game_State::Contest& contest) override {
        if (contest.landers.empty()) return;
        const Game_State::Lander_Entry& lander = contest.landers[0];
        const std::uint64_t n = slot_->published.load() + 1;
        // With n = 3 this fills snapshots[1] while `published` still says 2, so a crash in the
        // middle of the write leaves snapshots[0] as the last whole record.
        Snapshot& s = slot_->snapshots[n % 2];
        s.flight = Game_State::Record_Flight(lander, Game_State::Terrain().lander_start);
        // A step counts when the lander was flying as it began, so the step in which it stops
        // counts too: a lander that stops in its third step gets 3, and later steps add nothing.
        if (was_flying_) ++steps_;
        was_flying_ = lander.state == Game_State::Flying;
        s.steps = steps_;
        slot_->published.store(n);
        // Restarts the clock after a step, so that the limit applies to one step. Without it, a
        // healthy flight that lasts longer than tick_timeout in all would be killed.
        slot_->phase_started_ns.store(Monotonic_Nanoseconds());
    }

private:
    Flight_Slot* slot_;
    std::int64_t steps_ = 0;
    bool was_flying_ = true;
};

// The child: one lander of one map, then Cleanup, then _exit.
// A pilot that calls exit ends the child here, with its status, before any of the handlers
// the child inherited from the runner (static destructors, a leak checker) can run on a
// flight cut off in the middle.
void On_Exit(int status, void*) {
    std::fflush(nullptr);
    _exit(status);
}

int Run_Flight(Game_State::Test_Brain_State& state, Flight_Slot* slot, const Planned_Map& map,
               std::uint32_t number, const Worker_Settings& settings) {
    Active_Slot = slot;
    std::set_terminate(On_Terminate);
    // Exit handlers run in reverse order of registration, so this one comes before those
    // registered ahead of the fork.
    on_exit(On_Exit, nullptr);
    Game_State::Contest& contest = Game_State::Contest_Data();
    // The child flies a contest of one file but keeps the whole contest's numbering: for number 2
    // among 5 files, first_number is 2 and contest_size is 5.
    contest.lineup.files = {settings.pilot_files[number]};
    contest.lineup.first_number = number;
    contest.lineup.contest_size = static_cast<std::uint32_t>(settings.pilot_files.size());
    Slot_Observer observer(slot);
    Replay_Observer recording(&observer, map);
    const bool record = !settings.replay_dir.empty();
    try {
        const Map_Outcome outcome =
            Fly_Map(state, map, settings.max_steps, Map_Ending::At_Last_Stop,
                    record ? static_cast<Flight_Observer*>(&recording) : &observer);
        if (outcome.landers.empty()) {
            Set_Reason(slot, "the pilot could not be loaded for this map");
            slot->ending.store(Ending_Load_Failed);
            return 0;
        }
        if (record) {
            std::string error;
            // A part that cannot be written is reported on stderr and does not fail the flight,
            // whose result is still published below.
            if (!Write_Replay_Part(settings.replay_dir, map.index, number,
                                   recording.Finish(outcome), &error))
                std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        }
        slot->block = outcome.landers[0].block;
        slot->steps = outcome.landers[0].steps;
        slot->skipped = outcome.skipped ? 1 : 0;
        // Published before the pilot's Cleanup, so a crash or hang there keeps the score. The
        // Cleaning phase below restarts the clock, which gives Cleanup a time limit of its own.
        slot->result_ready.store(1);
        observer.Phase_Begins(Flight_Phase::Cleaning);
        Game_State::Unload_All_Plugins(Game_State::Contest_Data());
        observer.Phase_Begins(Flight_Phase::Done);
        slot->ending.store(Ending_Normal);
    } catch (const std::exception& e) {
        std::snprintf(slot->reason, sizeof slot->reason, "threw an exception (%s)", e.what());
        slot->ending.store(Ending_Exception);
    } catch (...) {
        Set_Reason(slot, "threw an exception");
        slot->ending.store(Ending_Exception);
    }
    return 0;
}

struct Running {
    int slot = 0;
    int map = 0;  // index into map_indices
    std::uint32_t number = 0;
    bool timed_out = false;
    double call_seconds = 0;  // how long the call had run when it was ended
};

struct Pending_Map {
    Map_Outcome outcome;
    std::size_t done = 0;
};

}  // namespace

Flight_Outcome Failed_Flight(std::int32_t seed, std::uint32_t number, const std::string& file,
                             const std::string& ai_name, const Flight_Record* flight,
                             std::int64_t steps, std::int64_t hung_ticks) {
    // The map's goal and start, from its cave (generation touches no scene set).
    Game_State::Generate_Terrain(seed);
    const Game_State::Terrain_State& terrain = Game_State::Terrain();
    Flight_Outcome f;
    f.number = number;
    f.failed = true;
    f.steps = steps;
    if (flight) {
        f.block.flight = *flight;
    } else {
        f.block.flight.position = terrain.lander_start;
    }
    // Set before scoring, because Score_Flight is given this record: a lander last seen flying
    // would otherwise be scored in that state.
    f.block.flight.state = Game_State::Crashed;
    if (hung_ticks > f.block.flight.longest_tick) f.block.flight.longest_tick = hung_ticks;
    f.block.terms =
        Game_State::Score_Flight(f.block.flight, terrain.goal_position, terrain.lander_start);
    std::snprintf(f.block.file_name, sizeof f.block.file_name, "%s", file.c_str());
    std::snprintf(f.block.ai_name, sizeof f.block.ai_name, "%s", ai_name.c_str());
    std::snprintf(f.block.total_name, sizeof f.block.total_name, "%s", ai_name.c_str());
    return f;
}

bool Fly_In_Workers(Game_State::Test_Brain_State& state, const std::vector<Planned_Map>& plan,
                    const Worker_Settings& settings, const Map_Delivery& deliver,
                    const Failure_Report& failed, std::string* error) {
    const std::uint32_t pilots = static_cast<std::uint32_t>(settings.pilot_files.size());
    // With zero jobs the inner loop would never start a flight and the outer one would never end.
    const int jobs = settings.jobs < 1 ? 1 : settings.jobs;

    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds a slot up to whole pages: 5000 bytes with 4096-byte pages give 9095 / 4096 = 2 pages,
    // so a stride of 8192.
    const std::size_t stride = (sizeof(Flight_Slot) + page - 1) / page * page;
    Shared_Memory shared;
    if (!shared.Create(stride * static_cast<std::size_t>(jobs))) {
        *error = "no shared memory for the workers";
        return false;
    }
    Slot_Pages pages;
    pages.base = static_cast<char*>(shared.Data());
    pages.stride = stride;
    pages.count = jobs;
    std::vector<bool> slot_free(static_cast<std::size_t>(jobs), true);
    Prepare_For_Children();

    std::deque<std::pair<int, std::uint32_t>> queue;  // (map position, lander number)
    std::vector<Pending_Map> maps(plan.size());
    for (std::size_t m = 0; m < plan.size(); ++m) {
        maps[m].outcome.index = plan[m].index;
        maps[m].outcome.seed = plan[m].seed;
        maps[m].outcome.landers.resize(pilots);
        for (std::uint32_t k = 0; k < pilots; ++k) queue.emplace_back(static_cast<int>(m), k);
    }
    std::size_t next_delivery = 0;
    auto deliver_ready = [&] {
        // If map 1 is done before map 0, it waits here; once map 0 is done, both go out in the
        // same call.
        while (next_delivery < maps.size() && maps[next_delivery].done == pilots) {
            deliver(maps[next_delivery].outcome);
            maps[next_delivery].outcome.landers.clear();
            ++next_delivery;
        }
    };
    // With no pilots every map is complete at once and the loop below never runs, so this call
    // delivers them.
    deliver_ready();

    std::map<pid_t, Running> running;
    while (!queue.empty() || !running.empty()) {
        while (!queue.empty() && static_cast<int>(running.size()) < jobs) {
            // Each running child holds one slot and fewer than `jobs` are running, so the search
            // below finds a free one.
            int s = 0;
            while (!slot_free[static_cast<std::size_t>(s)]) ++s;
            const auto [m, k] = queue.front();
            // A fresh slot on the reused memory, made before the child starts: a stale
            // result_ready or ending would be taken for this flight's own.
            Flight_Slot* slot = new (pages.At(s)) Flight_Slot{};
            const Planned_Map map = plan[static_cast<std::size_t>(m)];
            const pid_t pid = Start_Child(
                [&, slot, map, k = k] { return Run_Flight(state, slot, map, k, settings); });
            if (pid < 0) {
                // With no child running there is no exit to wait for that could make room, so the
                // run gives up. Otherwise the flight stays at the front of the queue and its slot
                // stays free for the next try.
                if (running.empty()) {
                    *error = std::string("cannot start a worker process: ") + std::strerror(errno);
                    return false;
                }
                break;  // try again once a worker has ended
            }
            queue.pop_front();
            slot_free[static_cast<std::size_t>(s)] = false;
            running[pid] = Running{s, m, k};
        }

        Wait_For_Children(0.05);
        const long long now = Monotonic_Nanoseconds();
        for (auto& [pid, run] : running) {
            const Flight_Slot& slot = *pages.At(run.slot);
            const auto phase = static_cast<Flight_Phase>(slot.phase.load());
            // A killed child stays in `running` until it is reaped; skipping it keeps the call
            // time measured first. Starting and Done are not timed.
            if (run.timed_out || phase == Flight_Phase::Starting || phase == Flight_Phase::Done)
                continue;
            const double seconds = static_cast<double>(now - slot.phase_started_ns.load()) * 1e-9;
            if (seconds > settings.tick_timeout) {
                run.timed_out = true;
                run.call_seconds = seconds;
                Kill_Child(pid);
            }
        }

        pid_t pid = 0;
        Child_End end;
        while (Reap_Child(&pid, &end)) {
            const auto found = running.find(pid);
            if (found == running.end()) continue;
            const Running run = found->second;
            running.erase(found);
            Flight_Slot& slot = *pages.At(run.slot);
            Terminate(slot.reason);
            // The slot is still read further down although it is marked free here. That works
            // because new flights start only on the next turn of the outer loop.
            slot_free[static_cast<std::size_t>(run.slot)] = true;
            Pending_Map& map = maps[static_cast<std::size_t>(run.map)];
            const std::string& file = settings.pilot_files[run.number];
            const auto phase = static_cast<Flight_Phase>(slot.phase.load());
            const std::uint32_t ending = slot.ending.load();
            // An exit status of 0 is not enough. A pilot that calls exit(0) gives the same status
            // but leaves Ending_None, and a flight with its result already published may still
            // have been killed during Cleanup.
            const bool clean =
                !run.timed_out && end.exited && end.status == 0 && ending == Ending_Normal;

            Flight_Outcome f;
            if (slot.result_ready.load()) {
                f.number = run.number;
                f.block = slot.block;
                Terminate(f.block.ai_name);
                Terminate(f.block.total_name);
                // The file is the contest's, whatever the child wrote.
                std::snprintf(f.block.file_name, sizeof f.block.file_name, "%s", file.c_str());
                f.steps = slot.steps;
                if (slot.skipped) map.outcome.skipped = true;
            } else {
                const std::uint64_t n = slot.published.load();
                Snapshot last;
                if (n > 0) last = slot.snapshots[n % 2];
                // The call that never returned counts as the slowest update.
                std::int64_t hung_ticks = 0;
                // A call ended after 10.5 s with a counter of 1,000,000 ticks per second gives
                // 10,500,000. A hang outside the Flying phase leaves 0, as it was not an update.
                if (run.timed_out && phase == Flight_Phase::Flying) {
                    hung_ticks = static_cast<std::int64_t>(
                        run.call_seconds *
                        static_cast<double>(Orvane::Platform::Counter().Frequency()));
                }
                f = Failed_Flight(map.outcome.seed, run.number, file,
                                  settings.pilot_names[run.number], n > 0 ? &last.flight : nullptr,
                                  last.steps, hung_ticks);
            }
            if (!clean) {
                f.failed = true;
                const std::string call = Phase_Call(phase);
                // The order of these cases matters: a timed-out child dies by the runner's kill
                // and an uncaught exception ends in abort, so both would look like plain signals
                // if the end of the process were judged first.
                if (run.timed_out) {
                    f.failure_kind = "timeout";
                    char text[160];
                    std::snprintf(text, sizeof text, "did not return from %s within %g s",
                                  call.c_str(), settings.tick_timeout);
                    f.failure = text;
                } else if (ending == Ending_Exception) {
                    f.failure_kind = "exception";
                    f.failure = std::string(slot.reason) + " during " + call;
                } else if (ending == Ending_Load_Failed) {
                    f.failure_kind = "load";
                    f.failure = slot.reason;
                } else if (end.exited) {
                    f.failure_kind = "exit";
                    f.failure = "ended its process (" + end.Describe() + ") during " + call;
                } else {
                    f.failure_kind = "signal";
                    f.failure = end.Describe() + " during " + call;
                }
                if (slot.result_ready.load()) f.failure += " (after its map was reported)";
                // Called before the flight is stored, so the map outcome passed to `failed` does
                // not hold this lander's row yet.
                failed(map.outcome, f);
            }
            map.outcome.landers[run.number] = f;
            ++map.done;
        }
        deliver_ready();
    }
    return true;
}

}  // namespace Batch
