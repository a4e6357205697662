#include "batch/hosted_pilot.h"

#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/counter.h"

namespace Batch {

namespace {

using Pilot_Host::Request;

constexpr std::uint64_t Slice_Ns = 10000000;  // limits are checked every 10 ms of a call
constexpr double Start_Seconds = 30.0;        // a host that is not up by then never will be

void Sleep_Nanoseconds(long ns) {
    timespec t{0, ns};
    nanosleep(&t, nullptr);
}

// Whether two sets of Tick arguments are the same bit for bit (the floats as their bits: a
// posted call is this call only when the pilot would see exactly the same).
bool Same_Bits(const Pilot_Host::Tick_Arguments& a, const Pilot_Host::Tick_Arguments& b) {
    constexpr std::size_t Words = sizeof(Pilot_Host::Tick_Arguments) / sizeof(std::uint32_t);
    static_assert(Words * sizeof(std::uint32_t) == sizeof(Pilot_Host::Tick_Arguments),
                  "Tick arguments are whole 32-bit floats");
    std::array<std::uint32_t, Words> x{}, y{};
    std::memcpy(x.data(), &a, sizeof a);
    std::memcpy(y.data(), &b, sizeof b);
    return x == y;
}

// The pilot call a request makes, for messages.
const char* Call_Name(Request request) {
    switch (request) {
        case Request::Load:
            return "loading";
        case Request::Focus:
            return "Get_AI_Name or Set_Callback_Functions";
        case Request::Unfocus:
            return "Set_Callback_Functions";
        case Request::Init:
            return "Init";
        case Request::Tick:
            return "Tick";
        case Request::Name:
            return "Get_AI_Name";
        case Request::Cleanup:
            return "Cleanup";
        case Request::Record_Drawing:
            return "Set_Callback_Functions";
        default:
            return "start-up";
    }
}

std::string Cpu_Text(std::uint64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ns) * 1e-9);
    return text;
}

std::string Seconds_Text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

}  // namespace

double Backstop_Seconds(double call_cpu_seconds) { return 10.0 * call_cpu_seconds + 5.0; }

std::uint64_t Host_Cpu_Seconds(double flight_cpu_seconds) {
    return static_cast<std::uint64_t>(std::ceil(flight_cpu_seconds + Host_Cpu_Margin_Seconds));
}

std::string Syscall_Name(std::uint32_t number) {
    char* name = seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, static_cast<int>(number));
    std::string text = name ? name : "number " + std::to_string(number);
    std::free(name);
    return text;
}

std::string Clean_Text(const char* text, std::size_t capacity, std::size_t limit) {
    const std::size_t n = strnlen(text, capacity < limit ? capacity : limit);
    return Game_State::Shown_Name(std::string(text, n));
}

Hosted_Pilot::Hosted_Pilot(std::unique_ptr<Host_Process> host, const Call_Limits& limits)
    : host_(std::move(host)), limits_(limits) {
    // A host that flew before has counted its requests on.
    seq_ = host_->Request().request_seq.load(std::memory_order_relaxed);
}

Hosted_Pilot::~Hosted_Pilot() { Finish(); }

std::unique_ptr<Host_Process> Hosted_Pilot::Take_Host() {
    Finish();
    Child_End end;
    if (!host_ || !host_->Ended(&end)) return nullptr;
    return std::move(host_);
}

std::int64_t Hosted_Pilot::Ticks_Of(std::uint64_t ns) const {
    const auto frequency = static_cast<__int128>(Orvane::Platform::Counter().Frequency());
    return static_cast<std::int64_t>(static_cast<__int128>(ns) * frequency / 1000000000);
}

void Hosted_Pilot::Fail(Flight_Phase phase, const std::string& kind, const std::string& how) {
    if (failed_) return;
    failed_ = true;
    failed_in_ = phase;
    failure_kind_ = kind;
    failure_ = how;
    host_->Kill();
}

// How the host ended, in the words of a failure: a refused system call by its number (the
// host's filter names it in the pilot's log), an exception, a signal or an exit.
void Hosted_Pilot::Fail_From_End(Flight_Phase phase) {
    Child_End end;
    if (!host_->Ended(&end)) host_->Kill();
    host_->Ended(&end);
    const std::string call = Call_Name(current_);
    const std::uint32_t refused = host_->Reply().forbidden_syscall.load();
    if (refused != 0 && !end.exited && end.signal == SIGSYS) {
        Fail(phase, "syscall",
             "made the system call " + Syscall_Name(refused - 1) +
                 ", which the sandbox refuses, during " + call);
    } else if (!end.exited &&
               static_cast<double>(peak_virtual_kb_) >= 0.9 * 1024.0 * limits_.memory_mb) {
        Fail(phase, "memory",
             end.Describe() + " during " + call + ", at its memory limit (" +
                 std::to_string(limits_.memory_mb) + " MB of address space)");
    } else if (end.exited) {
        Fail(phase, "exit", "ended its process (" + end.Describe() + ") during " + call);
    } else {
        Fail(phase, "signal", end.Describe() + " during " + call);
    }
}

void Hosted_Pilot::Sample_Memory() {
    std::uint64_t peak_virtual = 0, peak_resident = 0;
    if (!host_->Memory_Peaks(&peak_virtual, &peak_resident)) return;
    if (peak_virtual > peak_virtual_kb_) peak_virtual_kb_ = peak_virtual;
    if (peak_resident > peak_resident_kb_) peak_resident_kb_ = peak_resident;
}

bool Hosted_Pilot::Wait_Ready() {
    int polls = 0;
    const long long until = Monotonic_Nanoseconds() + static_cast<long long>(Start_Seconds * 1e9);
    while (!host_->Ready()) {
        Child_End end;
        if (host_->Ended(&end)) {
            Fail(Flight_Phase::Starting, "host",
                 "its pilot host ended before it was ready (" + end.Describe() + ")");
            return false;
        }
        if (Monotonic_Nanoseconds() > until) {
            Fail(Flight_Phase::Starting, "host",
                 "its pilot host was not ready within " + Seconds_Text(Start_Seconds) + " s");
            return false;
        }
        // A flight's process forked by a host already up is ready within a millisecond or
        // two; a new host's sandbox takes longer.
        if (++polls < 200) {
            sched_yield();
        } else {
            Sleep_Nanoseconds(100000);
        }
    }
    if (!host_->Cpu_Nanoseconds(&last_return_cpu_)) {
        Fail_From_End(Flight_Phase::Starting);
        return false;
    }
    flight_start_cpu_ = last_return_cpu_;
    return true;
}

// Between slices of a call that has not returned: the host still there, its CPU time within
// the call's and the flight's limits, the wall clock within the backstop. False when the call
// failed.
bool Hosted_Pilot::Check_While_Waiting(Flight_Phase phase, long long started_ns) {
    Sample_Memory();
    Child_End end;
    if (host_->Ended(&end)) {
        Fail_From_End(phase);
        return false;
    }
    std::uint64_t cpu = 0;
    if (!host_->Cpu_Nanoseconds(&cpu)) {
        Fail_From_End(phase);
        return false;
    }
    const std::string call = Call_Name(current_);
    const std::uint64_t used = cpu - last_return_cpu_;
    if (static_cast<double>(used) * 1e-9 > limits_.call_cpu_seconds) {
        last_charged_ = Ticks_Of(used);
        Fail(phase, "timeout",
             "did not return from " + call + " within " + Seconds_Text(limits_.call_cpu_seconds) +
                 " s of CPU time");
        return false;
    }
    if (static_cast<double>(cpu - flight_start_cpu_) * 1e-9 > limits_.flight_cpu_seconds) {
        last_charged_ = Ticks_Of(used);
        Fail(phase, "flight-cpu",
             "used more than " + Seconds_Text(limits_.flight_cpu_seconds) +
                 " s of CPU time in its flight (in " + call + ")");
        return false;
    }
    const double wall = static_cast<double>(Monotonic_Nanoseconds() - started_ns) * 1e-9;
    const double backstop = Backstop_Seconds(limits_.call_cpu_seconds);
    if (wall > backstop) {
        // A call that blocks is charged the wall-clock time it held the flight up.
        last_charged_ = Ticks_Of(static_cast<std::uint64_t>(wall * 1e9));
        Fail(phase, "backstop",
             "did not return from " + call + " within " + Seconds_Text(backstop) +
                 " s of wall-clock time (it was blocked, not computing: " + Cpu_Text(used) +
                 " s of CPU time)");
        return false;
    }
    return true;
}

void Hosted_Pilot::Send(Request request) {
    current_ = request;
    Pilot_Host::Request_Page& page = host_->Request();
    page.request = static_cast<std::uint32_t>(request);
    page.spin_ns = limits_.host_spin_ns;
    sent_at_ = Monotonic_Nanoseconds();
    Pilot_Host::Publish(page.request_seq, ++seq_, host_->Reply().host_sleeping);
}

bool Hosted_Pilot::Call(Request request, Flight_Phase phase) {
    last_charged_ = 0;
    if (failed_) return false;
    Send(request);
    return Await(request, phase);
}

bool Hosted_Pilot::Await(Request request, Flight_Phase phase) {
    Pilot_Host::Request_Page& page = host_->Request();
    const Pilot_Host::Reply_Page& reply = host_->Reply();
    const std::uint32_t seq = seq_;
    const long long started = sent_at_;
    std::uint32_t seen = seq - 1;
    while (true) {
        const bool changed = Pilot_Host::Wait_For_Change(reply.reply_seq, seen, limits_.spin_ns,
                                                         Slice_Ns, page.referee_sleeping);
        if (changed) {
            const std::uint32_t now = reply.reply_seq.load(std::memory_order_acquire);
            if (now == seq) break;
            seen = now;  // not an answer to this call: keep waiting, within the limits
        }
        if (!Check_While_Waiting(phase, started)) {
            if (last_charged_ > longest_) longest_ = last_charged_;
            return false;
        }
    }

    Read_Exceptions(request);
    // A host that ended right after it answered (as it does after Cleanup) has no clock left
    // to read: the answer stands, charged what was seen last; a next call finds it gone.
    std::uint64_t cpu = last_return_cpu_;
    host_->Cpu_Nanoseconds(&cpu);
    const std::uint64_t used = cpu - last_return_cpu_;
    last_return_cpu_ = cpu;
    last_charged_ = Ticks_Of(used);
    last_charged_ns_ = used;
    if (last_charged_ > longest_) longest_ = last_charged_;
    const std::string call = Call_Name(request);
    // The same verdicts as while waiting, so that when the call was checked changes nothing.
    if (static_cast<double>(used) * 1e-9 > limits_.call_cpu_seconds) {
        Fail(phase, "timeout",
             "did not return from " + call + " within " + Seconds_Text(limits_.call_cpu_seconds) +
                 " s of CPU time");
        return false;
    }
    if (static_cast<double>(cpu - flight_start_cpu_) * 1e-9 > limits_.flight_cpu_seconds) {
        Fail(phase, "flight-cpu",
             "used more than " + Seconds_Text(limits_.flight_cpu_seconds) +
                 " s of CPU time in its flight (in " + call + ")");
        return false;
    }
    if (request != Request::Load &&
        reply.status == static_cast<std::uint32_t>(Pilot_Host::Call_Status::Threw)) {
        const std::string what = Clean_Text(reply.text, sizeof reply.text, 200);
        Fail(phase, "exception",
             (what.empty() ? std::string("threw an exception")
                           : "threw an exception (" + what + ")") +
                 " during " + call);
        return false;
    }
    return true;
}

// The host's count of the pilot's Python exceptions, as of the call just answered. Only the
// flight's calls up to its report count (Cleanup's answer comes after the row is made, as it
// does in the runner's own process). The count is the pilot's word: a pilot may write any
// number there, so it is kept to what an honest bridge can raise, two a call (the first call
// of a flight may also fail to load the module), and it is only ever shown.
void Hosted_Pilot::Read_Exceptions(Request request) {
    if (request == Request::Load || request == Request::Cleanup || request == Request::Quit) return;
    ++answered_;
    const std::uint64_t most = 2 * answered_;
    const std::uint64_t said = host_->Reply().python_exceptions.load(std::memory_order_relaxed);
    exceptions_ =
        static_cast<std::uint32_t>(std::min(said, std::min<std::uint64_t>(most, UINT32_MAX)));
}

void Hosted_Pilot::Post_Load() {
    if (failed_ || load_posted_ || !Wait_Ready()) return;
    Send(Request::Load);
    load_posted_ = true;
}

bool Hosted_Pilot::Load() {
    last_charged_ = 0;
    if (failed_) return false;
    if (!load_posted_) {
        if (!Wait_Ready()) return false;
        Send(Request::Load);
    }
    load_posted_ = true;
    if (!Await(Request::Load, Flight_Phase::Loading)) return false;
    const Pilot_Host::Reply_Page& reply = host_->Reply();
    const std::uint32_t status = reply.status;
    const std::string detail = Clean_Text(reply.text, sizeof reply.text, 300);
    if (status == static_cast<std::uint32_t>(Pilot_Host::Load_Status::Usable)) return true;
    load_detail_ = detail;
    if (status == static_cast<std::uint32_t>(Pilot_Host::Load_Status::Missing_Export)) {
        load_verdict_ = Game_State::Plugin_Verdict::Missing_Export;
        Fail(Flight_Phase::Loading, "load", "has no export \"" + detail + "\"");
    } else {
        load_verdict_ = Game_State::Plugin_Verdict::Not_Loadable;
        Fail(Flight_Phase::Loading, "load", "is not a loadable library: " + detail);
    }
    return false;
}

const char* Hosted_Pilot::Get_AI_Name() {
    name_[0] = '\0';
    if (Call(Request::Name, Flight_Phase::Naming)) {
        const Pilot_Host::Reply_Page& reply = host_->Reply();
        const std::size_t n = strnlen(reply.text, sizeof name_ - 1);
        std::memcpy(name_, reply.text, n);
        name_[n] = '\0';
    }
    return name_;
}

void Hosted_Pilot::Set_Focus(bool focused) {
    Call(focused ? Request::Focus : Request::Unfocus, Flight_Phase::Loading);
}

void Hosted_Pilot::Init() { Call(Request::Init, Flight_Phase::Loading); }

bool Hosted_Pilot::Tick(const Game_State::Tick_Call& call, bool* thrust, bool* rotate_left,
                        bool* rotate_right, std::int64_t* charged) {
    *thrust = *rotate_left = *rotate_right = false;
    if (failed_) {
        *charged = 0;
        return false;
    }
    // The call posted ahead of the step is this very call (the same bits), so only its answer
    // is awaited; otherwise (nothing posted, or other arguments) it is sent now.
    Pilot_Host::Tick_Arguments a;
    Arguments_Of(call, &a);
    last_charged_ = 0;
    if (!posted_ || !Same_Bits(a, posted_arguments_)) {
        if (posted_) Await(Request::Tick, Flight_Phase::Flying);
        if (failed_) {
            posted_ = false;
            *charged = last_charged_;
            return false;
        }
        host_->Request().tick = a;
        Send(Request::Tick);
    }
    posted_ = false;
    const bool answered = Await(Request::Tick, Flight_Phase::Flying);
    *charged = last_charged_;
    if (!answered) return false;
    const Pilot_Host::Reply_Page& reply = host_->Reply();
    *thrust = reply.thrust != 0;
    *rotate_left = reply.rotate_left != 0;
    *rotate_right = reply.rotate_right != 0;
    ++ticks_;
    if (recording_) Read_Drawing();
    return true;
}

void Hosted_Pilot::Record_Drawing() {
    if (Call(Request::Record_Drawing, Flight_Phase::Loading)) recording_ = true;
}

// The drawing of the Tick just answered, from the half of the reply page the pilot can write
// as it likes: each count read once and clamped to its capacity, each record copied before it
// is checked, a record that is not finite dropped, a text cut at its terminator or capacity
// and its control bytes made spaces. Once the flight's drawing reaches its cap, no more.
void Hosted_Pilot::Read_Drawing() {
    if (drawing_cut_) return;
    const auto* page = reinterpret_cast<const Pilot_Host::Drawing_Page*>(
        reinterpret_cast<const char*>(&host_->Reply()) + Pilot_Host::Drawing_Offset);
    const std::uint32_t lines = std::min(__atomic_load_n(&page->lines, __ATOMIC_RELAXED),
                                         Pilot_Host::Drawing_Line_Capacity);
    const std::uint32_t texts = std::min(__atomic_load_n(&page->texts, __ATOMIC_RELAXED),
                                         Pilot_Host::Drawing_Text_Capacity);
    Replay::Drawn_Step step;
    step.step = ticks_;
    for (std::uint32_t i = 0; i < lines && step.lines.size() < Replay::Max_Drawn_Lines; ++i) {
        Pilot_Host::Drawing_Line line;
        std::memcpy(&line, &page->line[i], sizeof line);
        const Replay::Drawn_Line kept{line.x1, line.y1,     line.x2,
                                      line.y2, line.colour, line.screen_space != 0};
        if (std::isfinite(kept.x1) && std::isfinite(kept.y1) && std::isfinite(kept.x2) &&
            std::isfinite(kept.y2))
            step.lines.push_back(kept);
    }
    for (std::uint32_t i = 0; i < texts && step.texts.size() < Replay::Max_Drawn_Texts; ++i) {
        Pilot_Host::Drawing_Text text;
        std::memcpy(&text, &page->text[i], sizeof text);
        if (!std::isfinite(text.x) || !std::isfinite(text.y) || !std::isfinite(text.scale))
            continue;
        step.texts.push_back(Replay::Drawn_Text{
            text.x, text.y, text.scale, text.colour, text.screen_space != 0,
            Clean_Text(text.text, sizeof text.text, Replay::Max_Drawn_Text_Bytes)});
    }
    if (step.lines.empty() && step.texts.empty()) return;
    const std::size_t bytes = Replay::Drawn_Step_Bytes(step);
    if (drawing_bytes_ + bytes > Replay::Max_Drawing_Bytes) {
        drawing_cut_ = true;
        return;
    }
    drawing_bytes_ += bytes;
    drawing_.push_back(std::move(step));
}

void Hosted_Pilot::Arguments_Of(const Game_State::Tick_Call& call, Pilot_Host::Tick_Arguments* a) {
    *a = Pilot_Host::Tick_Arguments{};
    a->seconds = call.seconds;
    a->x = call.x;
    a->y = call.y;
    a->vx = call.vx;
    a->vy = call.vy;
    a->angle = call.angle;
    a->goal_x = call.goal_x;
    a->goal_y = call.goal_y;
    std::memcpy(a->sensors, call.sensors, sizeof a->sensors);
    a->fuel = call.fuel;
}

void Hosted_Pilot::Post(const Game_State::Tick_Call& call) {
    if (failed_ || posted_) return;
    Arguments_Of(call, &posted_arguments_);
    host_->Request().tick = posted_arguments_;
    Send(Request::Tick);
    posted_ = true;
}

void Hosted_Pilot::Cleanup(float score) {
    host_->Request().score = score;
    Call(Request::Cleanup, Flight_Phase::Cleaning);
    done_ = true;
}

void Hosted_Pilot::Quit() {
    if (!failed_ && !done_ && host_->Ready()) Call(Request::Quit, Flight_Phase::Done);
    done_ = true;
}

void Hosted_Pilot::Finish() {
    if (!host_) return;
    if (done_) {
        host_->Finish();
    } else {
        host_->Kill();
    }
}

}  // namespace Batch
