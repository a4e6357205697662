// The referee's side of one pilot host: the contest's calls into a pilot (Load, the focus,
// Init, Tick, Get_AI_Name, Cleanup) carried over the host's channel, each charged the CPU time
// the host used since the previous call returned (every thread of it, read from the host's
// own CPU clock, which the pilot cannot touch), with the limits of a fair contest:
//
//   - a call may use `call_cpu_seconds` of CPU time (--tick-timeout); a call that returns
//     having used more fails all the same, so the outcome never depends on when it was checked;
//   - a call that blocks without computing is ended by a wall-clock backstop (Backstop_Seconds);
//   - the whole flight may use `flight_cpu_seconds` (--flight-cpu);
//   - a host that ends (a signal, an exit, a refused system call) fails the call it was in.
//
// Everything the host hands back is untrusted: the flags are read as bytes, a name is cut to
// 255 bytes, texts are cut and cleaned before they reach a message. Once a call has failed the
// pilot is gone: the host is ended and later calls do nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/flight.h"
#include "batch/pilot_sandbox.h"
#include "contest/contest.h"
#include "contest/plugin_loader.h"
#include "replay/replay_format.h"

namespace Batch {

struct Call_Limits {
    int memory_mb = 1024;  // the host's address space (for naming a failure at the limit)
    double call_cpu_seconds = 10.0;
    double flight_cpu_seconds = 300.0;
    std::uint64_t spin_ns = 50000;       // how long the referee spins for an answer
    std::uint64_t host_spin_ns = 50000;  // how long a host spins for its next call
};

// The wall-clock time after which a call that has not returned is ended, whatever CPU time it
// used: ten times the CPU limit and five seconds more, so that a call computing within its
// limit on a machine many times oversubscribed is never ended by it.
double Backstop_Seconds(double call_cpu_seconds);

// The CPU seconds a host may use before it ends itself (Sandbox_Settings::cpu_seconds): the
// flight's limit and Host_Cpu_Margin_Seconds more, so that a referee still there always ends an
// overlong flight first (results never depend on it), while a host whose referee is gone cannot
// compute for ever.
constexpr double Host_Cpu_Margin_Seconds = 10.0;
std::uint64_t Host_Cpu_Seconds(double flight_cpu_seconds);

class Hosted_Pilot : public Game_State::Remote_Pilot {
public:
    Hosted_Pilot(std::unique_ptr<Host_Process> host, const Call_Limits& limits);
    ~Hosted_Pilot() override;

    // Waits for the host to be up, then loads the pilot. True when it is usable; otherwise
    // the pilot failed (Failure_Kind "load", or how its host ended).
    bool Load();
    // Waits for the host to be up and sends the Load ahead, so that several pilots load side
    // by side; the Load that follows only awaits its answer.
    void Post_Load();

    const char* Get_AI_Name() override;
    void Set_Focus(bool focused) override;
    void Init() override;
    // The step's Tick sent ahead (all of a map's hosts then compute side by side); the Tick
    // that follows with the same arguments only awaits its answer.
    void Post(const Game_State::Tick_Call& call) override;
    bool Tick(const Game_State::Tick_Call& call, bool* thrust, bool* rotate_left,
              bool* rotate_right, std::int64_t* charged) override;
    // Cleanup and Quit ask the flight's process to end and return once it answered; Finish
    // (or the destructor) then awaits its end, so that several pilots end side by side.
    void Cleanup(float score) override;
    // Ends the flight without another pilot call.
    void Quit();
    // Once Cleanup or Quit was answered: awaits the end of the flight's process (its log is
    // then whole); otherwise ends it.
    void Finish();
    // Hands the pilot the host's drawing callbacks (before Init): from now on what each Tick
    // draws is kept, checked and capped, for the replay (Drawing).
    void Record_Drawing();
    // The steps of its flight in which it drew, within the replay's caps; Drawing_Cut: it drew
    // more than a flight keeps, and the steps after the last one kept are missing.
    const std::vector<Replay::Drawn_Step>& Drawing() const { return drawing_; }
    bool Drawing_Recorded() const { return recording_; }
    bool Drawing_Cut() const { return drawing_cut_; }

    // After a Load that found no usable pilot: the loader's verdict and its detail.
    Game_State::Plugin_Verdict Load_Verdict() const { return load_verdict_; }
    const std::string& Load_Detail() const { return load_detail_; }

    bool Failed() const { return failed_; }
    Flight_Phase Failed_In() const { return failed_in_; }
    const std::string& Failure_Kind() const { return failure_kind_; }  // as Flight_Outcome's
    const std::string& Failure() const { return failure_; }            // how, in words
    // The host's peak address space and resident memory seen so far, in KiB (read while a call
    // runs long, and when Sample_Memory is called).
    void Sample_Memory();
    std::uint64_t Peak_Virtual_Kb() const { return peak_virtual_kb_; }
    std::uint64_t Peak_Resident_Kb() const { return peak_resident_kb_; }

    // The CPU time charged to the last call, in nanoseconds.
    std::uint64_t Last_Charged_Ns() const { return last_charged_ns_; }
    // The charged time of the longest call, in counter ticks (also of a failed one).
    std::int64_t Longest_Charged() const { return longest_; }

    // The exceptions the pilot's Python code raised in its flight up to its report, as its
    // host said (untrusted: at most two a call answered; for display only).
    std::uint32_t Exceptions() const { return exceptions_; }

    Host_Process& Host() { return *host_; }
    // Finish, then the host, for the next flight of this pilot; null when it is not there to
    // fly again. The pilot does nothing more afterwards.
    std::unique_ptr<Host_Process> Take_Host();

private:
    bool Call(Pilot_Host::Request request, Flight_Phase phase);
    void Send(Pilot_Host::Request request);
    bool Await(Pilot_Host::Request request, Flight_Phase phase);
    static void Arguments_Of(const Game_State::Tick_Call& call, Pilot_Host::Tick_Arguments* a);
    bool Wait_Ready();
    void Read_Exceptions(Pilot_Host::Request request);
    void Read_Drawing();
    void Fail(Flight_Phase phase, const std::string& kind, const std::string& how);
    void Fail_From_End(Flight_Phase phase);
    bool Check_While_Waiting(Flight_Phase phase, long long started_ns);
    std::int64_t Ticks_Of(std::uint64_t ns) const;

    std::unique_ptr<Host_Process> host_;
    Call_Limits limits_;
    std::uint32_t seq_ = 0;
    Pilot_Host::Request current_ = Pilot_Host::Request::None;  // the call under way
    std::uint64_t last_return_cpu_ = 0;
    std::uint64_t flight_start_cpu_ = 0;
    std::int64_t longest_ = 0;
    std::int64_t last_charged_ = 0;
    std::uint64_t last_charged_ns_ = 0;
    std::uint64_t peak_virtual_kb_ = 0, peak_resident_kb_ = 0;
    std::uint64_t answered_ = 0;  // calls answered, Load and Cleanup not counted
    std::uint32_t exceptions_ = 0;
    bool recording_ = false;
    bool drawing_cut_ = false;
    std::uint32_t ticks_ = 0;  // Ticks answered: the step of the last one
    std::size_t drawing_bytes_ = 0;
    std::vector<Replay::Drawn_Step> drawing_;
    bool failed_ = false;
    bool done_ = false;
    bool posted_ = false;       // a Tick was sent by Post and not yet awaited
    bool load_posted_ = false;  // the Load was sent (by Post_Load or Load)
    Pilot_Host::Tick_Arguments posted_arguments_;
    long long sent_at_ = 0;  // when the call under way was sent  // Cleanup or Quit was answered:
                             // the host ends by itself
    Flight_Phase failed_in_ = Flight_Phase::Starting;
    std::string failure_kind_, failure_;
    char name_[Game_State::Name_Capacity] = {};
    Game_State::Plugin_Verdict load_verdict_ = Game_State::Plugin_Verdict::Usable;
    std::string load_detail_;
};

// The name of a system call of this machine's architecture ("clone"), or "number N".
std::string Syscall_Name(std::uint32_t number);

// A pilot's text (a name, a loader's message) made safe to print: at most `limit` bytes, every
// control byte a space.
std::string Clean_Text(const char* text, std::size_t capacity, std::size_t limit);

}  // namespace Batch
