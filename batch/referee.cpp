#include "batch/referee.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <type_traits>

#include "batch/replays.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "contest/terrain.h"
#include "platform/counter.h"

namespace Batch {

namespace {

static_assert(std::is_trivially_copyable<Game_State::Lander_Block>::value,
              "a lander's block crosses a pipe as bytes");

// --- Messages between the runner and a flight process ----------------------------------------
// The runner sends a map's position in the plan (int32; -1: no more maps); a flight process
// answers with a framed outcome: its byte count (uint32), then the outcome.

class Writer {
public:
    template <typename T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "bytes only");
        const char* p = reinterpret_cast<const char*>(&value);
        bytes_.append(p, sizeof value);
    }
    void Put_Text(const std::string& text) {
        Put(static_cast<std::uint32_t>(text.size()));
        bytes_.append(text);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    template <typename T>
    bool Get(T* value) {
        if (bytes_.size() - at_ < sizeof(T)) return false;
        std::memcpy(value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool Get_Text(std::string* text) {
        std::uint32_t n = 0;
        if (!Get(&n) || bytes_.size() - at_ < n) return false;
        text->assign(bytes_.data() + at_, n);
        at_ += n;
        return true;
    }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

std::string Encode(const Map_Outcome& map) {
    Writer w;
    w.Put(map.index);
    w.Put(map.seed);
    w.Put(static_cast<std::uint8_t>(map.skipped));
    w.Put(static_cast<std::uint32_t>(map.landers.size()));
    for (const Flight_Outcome& f : map.landers) {
        w.Put(f.number);
        w.Put(f.block);
        w.Put(f.steps);
        w.Put(static_cast<std::uint8_t>(f.failed));
        w.Put(static_cast<std::uint8_t>(f.after_report));
        w.Put_Text(f.failure_kind);
        w.Put_Text(f.failure);
        w.Put(f.exceptions);
    }
    return w.Bytes();
}

bool Decode(const std::string& bytes, Map_Outcome* map) {
    Reader r(bytes);
    std::uint8_t skipped = 0;
    std::uint32_t count = 0;
    if (!r.Get(&map->index) || !r.Get(&map->seed) || !r.Get(&skipped) || !r.Get(&count))
        return false;
    map->skipped = skipped != 0;
    map->landers.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        Flight_Outcome f;
        std::uint8_t failed = 0, after_report = 0;
        if (!r.Get(&f.number) || !r.Get(&f.block) || !r.Get(&f.steps) || !r.Get(&failed) ||
            !r.Get(&after_report) || !r.Get_Text(&f.failure_kind) || !r.Get_Text(&f.failure) ||
            !r.Get(&f.exceptions))
            return false;
        f.failed = failed != 0;
        f.after_report = after_report != 0;
        map->landers.push_back(std::move(f));
    }
    return true;
}

// --- One map's pilots ---------------------------------------------------------------------

// The pilots of one map, one per pilot of the contest, each flying in its own host: the one
// that flew its previous map in this flight process when it is there to fly again, a new one
// otherwise. The contest's loader opens its files here.
class Map_Hosts : public Game_State::Remote_Pilot_Source {
public:
    // `kept`: the hosts between maps, by pilot (null: none).
    Map_Hosts(const Referee_Settings& settings, std::uint32_t* serial,
              std::vector<std::unique_ptr<Host_Process>>* kept)
        : settings_(settings) {
        kept->resize(settings.pilot_files.size());
        for (std::size_t k = 0; k < settings.pilot_files.size(); ++k) {
            std::unique_ptr<Host_Process> host = std::move((*kept)[k]);
            if (host && !host->Next_Flight()) host.reset();
            std::string error;
            if (!host) {
                host = std::make_unique<Host_Process>();
                const std::uint32_t slot = (*serial)++ % 65536u;
                if (!host->Start(settings.sandbox, settings.pilot_files[k], slot, &error)) {
                    pilots_.push_back(nullptr);
                    start_errors_.push_back(error);
                    continue;
                }
            }
            pilots_.push_back(std::make_unique<Hosted_Pilot>(std::move(host), settings.limits));
            start_errors_.emplace_back();
        }
        // Every pilot loads in its host while the others do; the loader's Open awaits each.
        for (auto& pilot : pilots_)
            if (pilot) pilot->Post_Load();
    }
    ~Map_Hosts() override { End_Flights(nullptr); }

    // Asks every pilot's flight to end (Quit where it still flies), then awaits their ends,
    // which come side by side.
    void Finish_Flights() {
        for (auto& pilot : pilots_)
            if (pilot) pilot->Quit();
        for (auto& pilot : pilots_)
            if (pilot) pilot->Finish();
    }

    // Finish_Flights, then hands the hosts that can fly again to `kept` (null: they end too).
    void End_Flights(std::vector<std::unique_ptr<Host_Process>>* kept) {
        Finish_Flights();
        for (std::size_t k = 0; k < pilots_.size(); ++k) {
            if (!pilots_[k]) continue;
            if (kept) (*kept)[k] = pilots_[k]->Take_Host();
            pilots_[k].reset();
        }
    }

    bool Open(const std::string& file, std::uint32_t, Game_State::Lander_Entry* entry) override {
        const std::size_t k = Number_Of(file);
        if (k >= pilots_.size() || !pilots_[k]) return false;
        if (!pilots_[k]->Load()) return false;
        if (std::find(settings_.drawing_files.begin(), settings_.drawing_files.end(), file) !=
            settings_.drawing_files.end())
            pilots_[k]->Record_Drawing();
        entry->remote = pilots_[k].get();
        Game_State::Copy_Name(entry->file_name, file.c_str());
        return true;
    }

    std::size_t Number_Of(const std::string& file) const {
        for (std::size_t k = 0; k < settings_.pilot_files.size(); ++k)
            if (settings_.pilot_files[k] == file) return k;
        return settings_.pilot_files.size();
    }
    Hosted_Pilot* Pilot(std::size_t k) const { return pilots_[k].get(); }
    const std::string& Start_Error(std::size_t k) const { return start_errors_[k]; }

private:
    const Referee_Settings& settings_;
    std::vector<std::unique_ptr<Hosted_Pilot>> pilots_;
    std::vector<std::string> start_errors_;
};

void Describe_Failure(const Hosted_Pilot& pilot, Flight_Outcome* f) {
    f->failed = true;
    f->failure_kind = pilot.Failure_Kind();
    f->failure = pilot.Failure();
}

// A flight's log: the heading (when there is one), then what the host wrote.
void Write_Log(const std::string& path, const std::string& heading, const std::string& text,
               bool cut) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "quarn_batch: %s: cannot write a pilot's log: %s\n", path.c_str(),
                     std::strerror(errno));
        return;
    }
    std::fputs(heading.c_str(), file);
    std::fwrite(text.data(), 1, text.size(), file);
    if (cut) std::fprintf(file, "\n[the log was cut here, at %zu bytes]\n", Log_Cap);
    std::fclose(file);
}

// After Fly_Map: each lander's row numbered as the contest numbers it; a pilot that failed
// before its map was reported flies no further and is Crashed where it was; one that failed
// in Cleanup keeps its row, and the failure says so.
Map_Outcome Judge_Map(const Map_Outcome& flown, const Map_Hosts& hosts,
                      const Referee_Settings& settings) {
    Map_Outcome map;
    map.index = flown.index;
    map.seed = flown.seed;
    map.skipped = flown.skipped;
    std::map<std::size_t, const Flight_Outcome*> by_number;
    for (const Flight_Outcome& f : flown.landers)
        by_number[hosts.Number_Of(f.block.file_name)] = &f;
    for (std::size_t k = 0; k < settings.pilot_files.size(); ++k) {
        const Hosted_Pilot* pilot = hosts.Pilot(k);
        const auto found = by_number.find(k);
        const bool failed_before_report =
            !pilot || found == by_number.end() ||
            (pilot->Failed() && pilot->Failed_In() != Flight_Phase::Cleaning);
        Flight_Outcome f;
        if (failed_before_report) {
            const Game_State::Flight_Record* record =
                found != by_number.end() ? &found->second->block.flight : nullptr;
            const bool flew = pilot && pilot->Failed_In() != Flight_Phase::Starting &&
                              pilot->Failed_In() != Flight_Phase::Loading;
            std::int64_t steps =
                found != by_number.end() && (flew || !pilot->Failed()) ? found->second->steps : 0;
            // The step in which its Tick failed was taken back.
            if (pilot && pilot->Failed() && pilot->Failed_In() == Flight_Phase::Flying && steps > 0)
                --steps;
            f = Failed_Flight(static_cast<std::uint32_t>(k), settings.pilot_files[k],
                              settings.pilot_names[k], record, steps);
            if (!pilot) {
                f.failure_kind = "host";
                f.failure = "its pilot host could not be started: " + hosts.Start_Error(k);
            } else {
                Describe_Failure(*pilot, &f);
            }
        } else {
            f = *found->second;
            f.number = static_cast<std::uint32_t>(k);
            Game_State::Copy_Name(f.block.file_name, settings.pilot_files[k].c_str());
            if (pilot->Failed()) {
                Describe_Failure(*pilot, &f);
                f.after_report = true;
                f.failure += " (after its map was reported: its row stands)";
            }
        }
        f.exceptions = pilot ? pilot->Exceptions() : 0;
        map.landers.push_back(f);
    }
    return map;
}

// --- A flight process ---------------------------------------------------------------------

class Flight_Process {
public:
    Flight_Process(Game_State::Test_Brain_State& state, const Referee_Settings& settings, int job)
        : state_(state), settings_(settings), serial_(static_cast<std::uint32_t>(job) * 4096u) {}

    int Run(int commands, int results) {
        std::deque<Planned_Map> queue;
        bool no_more = false;
        // Each pilot's host between maps: a map's flights start in the hosts that flew the
        // one before (each flight in a fresh process of its host's), so a sandbox is started
        // once per pilot and flight process, not once per map.
        std::vector<std::unique_ptr<Host_Process>> kept;
        while (true) {
            while (queue.empty() && !no_more) Read_Command(commands, &queue, &no_more);
            if (queue.empty()) break;
            const Planned_Map map = queue.front();
            queue.pop_front();
            Map_Hosts hosts(settings_, &serial_, &kept);
            const Map_Outcome outcome = Fly(map, hosts);
            hosts.End_Flights(&kept);
            const std::string bytes = Encode(outcome);
            const auto size = static_cast<std::uint32_t>(bytes.size());
            if (!Write_All(results, &size, sizeof size) ||
                !Write_All(results, bytes.data(), bytes.size()))
                return 1;
        }
        // Every host ends side by side; the destructors await them.
        for (auto& host : kept)
            if (host) host->Ask_To_End();
        return 0;
    }

private:
    static void Read_Command(int fd, std::deque<Planned_Map>* queue, bool* no_more) {
        Planned_Map map;
        if (!Read_All(fd, &map, sizeof map) || map.index < 0) {
            *no_more = true;
            return;
        }
        queue->push_back(map);
    }

    Map_Outcome Fly(const Planned_Map& map, Map_Hosts& hosts) {
        Game_State::Contest& contest = Game_State::Contest_Data();
        contest.lineup.files = settings_.pilot_files;
        contest.lineup.first_number = 0;
        contest.lineup.contest_size = static_cast<std::uint32_t>(settings_.pilot_files.size());
        contest.lineup.remote = &hosts;
        Replay_Observer recording(nullptr, map);
        const bool record = !settings_.replay_dir.empty();
        const Map_Outcome flown = Fly_Map(state_, map, settings_.max_steps,
                                          Map_Ending::At_Last_Stop, record ? &recording : nullptr);
        Replay::Replay_File replay;
        if (record) replay = recording.Finish(flown);
        // Cleanup with each score, then every host is gone.
        Game_State::Unload_All_Plugins(contest);
        contest.lineup.remote = nullptr;
        Map_Outcome judged = Judge_Map(flown, hosts, settings_);
        if (record) Write_Replay(map, judged, hosts, &replay);
        if (!settings_.log_dir.empty()) {
            hosts.Finish_Flights();  // each log is whole once its flight's process has ended
            Write_Logs(map, hosts);
        }
        return judged;
    }

    void Write_Replay(const Planned_Map& map, const Map_Outcome& judged, const Map_Hosts& hosts,
                      Replay::Replay_File* replay) {
        // Landers of failed flights are kept as failed, where they ended.
        std::vector<Replay::Lander_Record> landers;
        std::size_t next = 0;
        for (const Flight_Outcome& f : judged.landers) {
            if ((!f.failed || f.after_report) && next < replay->landers.size()) {
                landers.push_back(replay->landers[next]);
                landers.back().load_index = static_cast<std::uint16_t>(f.number);
            } else {
                landers.push_back(Failed_Record(f));
            }
            if (next < replay->landers.size() &&
                replay->landers[next].file_name == f.block.file_name)
                ++next;
        }
        // The drawing of the pilots it was recorded for, as their hosts kept it.
        replay->drawing = !settings_.drawing_files.empty();
        for (std::size_t k = 0; k < landers.size() && replay->drawing; ++k) {
            const Hosted_Pilot* pilot = hosts.Pilot(k);
            if (!pilot || !pilot->Drawing_Recorded()) continue;
            landers[k].drawing_recorded = true;
            landers[k].drawing_cut = pilot->Drawing_Cut();
            for (const Replay::Drawn_Step& step : pilot->Drawing())
                if (step.step <= landers[k].steps) landers[k].drawing.push_back(step);
        }
        replay->landers = std::move(landers);
        std::string error;
        if (!Write_Replay_Part(settings_.replay_dir, map.index, 0, *replay, &error))
            std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
    }

    void Write_Logs(const Planned_Map& map, Map_Hosts& hosts) {
        for (std::size_t k = 0; k < settings_.pilot_files.size(); ++k) {
            Hosted_Pilot* pilot = hosts.Pilot(k);
            if (!pilot) continue;
            bool cut = false;
            const std::string text = pilot->Host().Log(&cut);
            if (text.empty()) continue;
            // The traceback below names neither map nor seed: the heading does.
            std::string heading;
            if (pilot->Exceptions() > 0) {
                heading = "quarn_batch: map " + std::to_string(map.index) + " (seed " +
                          std::to_string(map.seed) + "): " + settings_.pilot_files[k] + " raised " +
                          std::to_string(pilot->Exceptions()) + " Python exception" +
                          (pilot->Exceptions() == 1 ? "" : "s") +
                          " before its report; the first one's traceback follows\n";
            }
            Write_Log(
                Pilot_Log_Path(settings_.log_dir, map.index, map.seed, settings_.pilot_files[k]),
                heading, text, cut);
        }
    }

    Game_State::Test_Brain_State& state_;
    const Referee_Settings& settings_;
    std::uint32_t serial_;
};

// --- The runner's side --------------------------------------------------------------------

struct Flight_Worker {
    pid_t pid = -1;
    int commands = -1;  // runner -> flight process
    int results = -1;   // flight process -> runner
    int assigned = 0;   // maps handed over and not yet answered
    bool open = true;
};

}  // namespace

namespace {

// The probe of a pilot whose host is started (its Load perhaps sent ahead).
bool Probe_Pilot(std::unique_ptr<Hosted_Pilot> probed, Probe_Result* result, std::string* failure) {
    Hosted_Pilot& pilot = *probed;
    if (pilot.Load()) {
        char name[Game_State::Name_Capacity];
        Game_State::Copy_Name(name, pilot.Get_AI_Name());
        // As the loader's name rule: control bytes become spaces.
        result->ai_name = Clean_Text(name, sizeof name, sizeof name - 1);
        result->verdict = Game_State::Plugin_Verdict::Usable;
    }
    if (pilot.Failed() && pilot.Failure_Kind() == "load") {
        result->verdict = pilot.Load_Verdict();
        result->detail = pilot.Load_Detail();
        return true;
    }
    if (pilot.Failed()) {
        *failure = pilot.Failure();
        return false;
    }
    pilot.Quit();
    return true;
}

}  // namespace

bool Probe_In_Host(const Sandbox_Settings& sandbox, const Call_Limits& limits,
                   const std::string& file, Probe_Result* result, std::string* failure) {
    auto host = std::make_unique<Host_Process>();
    if (!host->Start(sandbox, file, 0, failure)) return false;
    return Probe_Pilot(std::make_unique<Hosted_Pilot>(std::move(host), limits), result, failure);
}

std::vector<Probe_Answer> Probe_In_Hosts(const Sandbox_Settings& sandbox, const Call_Limits& limits,
                                         const std::vector<std::string>& files) {
    // A few dozen at a time, so that a directory of many libraries never starts more
    // processes at once than a user may have.
    constexpr std::size_t At_Once = 32;
    std::vector<Probe_Answer> answers(files.size());
    for (std::size_t first = 0; first < files.size(); first += At_Once) {
        const std::size_t last = std::min(files.size(), first + At_Once);
        // Every pilot of the batch loads side by side; each is then asked for its name in turn.
        std::vector<std::unique_ptr<Hosted_Pilot>> pilots(last - first);
        for (std::size_t i = first; i < last; ++i) {
            auto host = std::make_unique<Host_Process>();
            if (!host->Start(sandbox, files[i], static_cast<std::uint32_t>(i % 65536u),
                             &answers[i].failure))
                continue;
            pilots[i - first] = std::make_unique<Hosted_Pilot>(std::move(host), limits);
        }
        for (auto& pilot : pilots)
            if (pilot) pilot->Post_Load();
        for (std::size_t i = first; i < last; ++i) {
            if (!pilots[i - first]) continue;
            answers[i].opened =
                Probe_Pilot(std::move(pilots[i - first]), &answers[i].result, &answers[i].failure);
        }
    }
    return answers;
}

std::string Pilot_Log_Path(const std::string& dir, int map_index, std::int32_t seed,
                           const std::string& file) {
    char text[64];
    std::snprintf(text, sizeof text, "map-%04d-seed-%d-", map_index, seed);
    return dir + "/" + text + file + ".log";
}

Flight_Outcome Failed_Flight(std::uint32_t number, const std::string& file,
                             const std::string& ai_name, const Game_State::Flight_Record* flight,
                             std::int64_t steps) {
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
    f.block.flight.state = Game_State::Crashed;
    f.block.terms =
        Game_State::Score_Flight(f.block.flight, terrain.goal_position, terrain.lander_start);
    Game_State::Copy_Name(f.block.file_name, file.c_str());
    Game_State::Copy_Name(f.block.ai_name, ai_name.c_str());
    Game_State::Copy_Name(f.block.total_name, ai_name.c_str());
    return f;
}

namespace {

// The runner's side of its flight processes: started, handed maps, read, ended.
class Flight_Pool {
public:
    Flight_Pool(const std::vector<Planned_Map>& plan, int jobs)
        : plan_(plan), workers_(static_cast<std::size_t>(jobs)) {}

    bool Start(Game_State::Test_Brain_State& state, const Referee_Settings& settings,
               std::string* error) {
        for (std::size_t j = 0; j < workers_.size(); ++j) {
            int commands[2], results[2];
            if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(results, O_CLOEXEC) != 0) {
                *error =
                    std::string("cannot make a pipe for a flight process: ") + std::strerror(errno);
                return false;
            }
            Flight_Worker& w = workers_[j];
            w.pid = Start_Child([&, j] {
                // The runner's ends of the other processes' pipes are not this one's business.
                for (std::size_t k = 0; k < j; ++k) {
                    if (workers_[k].commands >= 0) close(workers_[k].commands);
                    close(workers_[k].results);
                }
                close(commands[1]);
                close(results[0]);
                Flight_Process process(state, settings, static_cast<int>(j));
                return process.Run(commands[0], results[1]);
            });
            close(commands[0]);
            close(results[1]);
            w.commands = commands[1];
            w.results = results[0];
            if (w.pid < 0) {
                *error = std::string("cannot start a flight process: ") + std::strerror(errno);
                return false;
            }
        }
        // A map for each process before a second for any, so that a short plan is spread.
        for (Flight_Worker& w : workers_) Hand_Out(w, 1);
        for (Flight_Worker& w : workers_) Hand_Out(w, 2);
        return true;
    }

    // Waits for outcomes and hands each process its next map; the outcomes come back in the
    // order they were flown. False when a flight process was lost with maps of its own.
    bool Collect(std::vector<Map_Outcome>* outcomes, std::string* error) {
        std::vector<pollfd> polls;
        std::vector<Flight_Worker*> polled;
        for (Flight_Worker& w : workers_) {
            if (!w.open) continue;
            polls.push_back(pollfd{w.results, POLLIN, 0});
            polled.push_back(&w);
        }
        if (polls.empty()) {
            *error = "the flight processes ended before every map was flown";
            return false;
        }
        if (poll(polls.data(), polls.size(), -1) < 0) return errno == EINTR;
        for (std::size_t p = 0; p < polls.size(); ++p) {
            if (!(polls[p].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Flight_Worker& w = *polled[p];
            Map_Outcome outcome;
            if (!Read_Outcome(w.results, &outcome)) {
                w.open = false;
                if (w.assigned > 0) {
                    *error = "a flight process ended before its maps were flown";
                    return false;
                }
                continue;
            }
            --w.assigned;
            Hand_Out(w, 2);
            outcomes->push_back(std::move(outcome));
        }
        return true;
    }

    // Closes every pipe (a flight process ends once it has no more maps; `kill` ends them at
    // once) and reaps them all.
    void End(bool kill) {
        for (Flight_Worker& w : workers_) {
            if (w.commands >= 0) close(w.commands);
            w.commands = -1;
            if (w.results >= 0) close(w.results);
            w.results = -1;
            if (kill) Kill_Child(w.pid);
        }
        std::size_t left = 0;
        for (const Flight_Worker& w : workers_) left += w.pid > 0 ? 1 : 0;
        while (left > 0) {
            pid_t pid = 0;
            Child_End end;
            if (Reap_Child(&pid, &end)) {
                for (const Flight_Worker& w : workers_)
                    if (w.pid == pid) --left;
                continue;
            }
            Wait_For_Children(0.1);
        }
    }

private:
    // Up to `most` maps in hand (two once running: the one flying and the next, so that a
    // flight process never waits for the runner between maps); once the plan is handed out,
    // the end marker.
    void Hand_Out(Flight_Worker& w, int most) {
        while (w.assigned < most && next_ < plan_.size()) {
            const Planned_Map& map = plan_[next_++];
            if (!Write_All(w.commands, &map, sizeof map)) return;
            ++w.assigned;
        }
        if (next_ >= plan_.size() && w.commands >= 0) {
            const Planned_Map end{-1, 0};
            Write_All(w.commands, &end, sizeof end);
            close(w.commands);
            w.commands = -1;
        }
    }

    static bool Read_Outcome(int fd, Map_Outcome* outcome) {
        std::uint32_t size = 0;
        if (!Read_All(fd, &size, sizeof size)) return false;
        std::string bytes(size, '\0');
        return Read_All(fd, bytes.data(), size) && Decode(bytes, outcome);
    }

    const std::vector<Planned_Map>& plan_;
    std::vector<Flight_Worker> workers_;
    std::size_t next_ = 0;
};

}  // namespace

bool Fly_Refereed(Game_State::Test_Brain_State& state, const std::vector<Planned_Map>& plan,
                  const Referee_Settings& settings, const Map_Delivery& deliver,
                  const Failure_Report& failed, std::string* error) {
    // The counter's rate is measured once, here, for every flight process.
    std::int64_t reading = 0;
    Orvane::Read_Counter(&reading);
    Orvane::Platform::Counter().Frequency();

    const int jobs = std::max(1, std::min<int>(settings.jobs, static_cast<int>(plan.size())));
    Flight_Pool pool(plan, jobs);
    bool ok = pool.Start(state, settings, error);
    std::map<int, Map_Outcome> waiting;  // by index, until their turn
    std::size_t delivered = 0;
    while (ok && delivered < plan.size()) {
        std::vector<Map_Outcome> outcomes;
        ok = pool.Collect(&outcomes, error);
        for (Map_Outcome& outcome : outcomes) waiting[outcome.index] = std::move(outcome);
        for (auto found = waiting.find(plan[delivered].index); found != waiting.end();
             found = waiting.find(plan[delivered].index)) {
            for (const Flight_Outcome& f : found->second.landers)
                if (f.failed) failed(found->second, f);
            deliver(found->second);
            waiting.erase(found);
            if (++delivered == plan.size()) break;
        }
    }
    pool.End(!ok);
    return ok;
}

}  // namespace Batch
