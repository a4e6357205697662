#include "platform/termination.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ctime>

namespace Orvane::Platform {

namespace {

volatile sig_atomic_t received = 0;
// When the pilot call in progress started, in nanoseconds of the coarse monotonic clock (cheap
// to read on every call); 0 when no call is in progress. Lock-free, so the handler may read it.
std::atomic<std::int64_t> call_started{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "read from a signal handler");

std::int64_t Now_Nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void On_Termination_Signal(int signal) {
    // Only async-signal-safe work here: reading atomics and the clock, and _exit.
    if (received != 0) _exit(Termination_Status(signal));
    const std::int64_t started = call_started.load(std::memory_order_relaxed);
    if (started != 0 &&
        static_cast<double>(Now_Nanoseconds() - started) > Pilot_Call_Grace_Seconds * 1e9) {
        _exit(Termination_Status(signal));
    }
    received = signal;
}

}  // namespace

void Install_Termination_Handlers() {
    struct sigaction action {};
    action.sa_handler = &On_Termination_Signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int Termination_Signal() { return received; }

int Termination_Status(int signal) { return 128 + signal; }

void Reset_Termination() {
    received = 0;
    call_started.store(0, std::memory_order_relaxed);
}

Pilot_Call_Scope::Pilot_Call_Scope() {
    // Never 0 while a call is in progress, even at the clock's very start.
    const std::int64_t now = Now_Nanoseconds();
    call_started.store(now != 0 ? now : 1, std::memory_order_relaxed);
}

Pilot_Call_Scope::~Pilot_Call_Scope() { call_started.store(0, std::memory_order_relaxed); }

}  // namespace Orvane::Platform
