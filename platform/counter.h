// The high-resolution performance counter, and the three counter operations the program
// uses for frame timing and for timing every pilot's Tick.
//
// The default counter is the cheapest monotonic one the machine has, chosen once, at its first
// use: the processor's time-stamp counter when the processor keeps it at one rate in every
// state (invariant) and the kernel keeps time with it too (so it agrees across processors),
// else the monotonic clock in nanoseconds. The time-stamp counter's rate is measured against
// the monotonic clock: over 2 ms at the first use, then again over the whole time since then
// whenever that time has doubled, so conversions are good to well under a microsecond per
// second once the program has run a few seconds.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

namespace Orvane::Platform {

// Where counter readings come from. Tests install a scripted one.
class Counter_Source {
public:
    virtual ~Counter_Source() = default;
    // Stores the current reading; false when the counter cannot be read.
    virtual bool Query(std::int64_t* value) = 0;
    // Ticks per second.
    virtual std::int64_t Frequency() = 0;
};

// The process-wide source: the default counter unless one was installed.
Counter_Source& Counter();
// Installs `source` (not owned) as the process-wide source; null restores the default.
void Install_Counter(Counter_Source* source);
// True when the default counter is the time-stamp counter, false for the monotonic clock.
bool Default_Counter_Is_Time_Stamp();

// Sleeps for about `seconds` (nothing for 0 or less).
void Sleep_Seconds(double seconds);

}  // namespace Orvane::Platform

namespace Orvane::Platform {

// How Read_Counter reads the default counter inline, while no other counter is installed: not
// yet known (Read_Counter_Slow decides and sets it), the time-stamp counter, or the monotonic
// clock. Set by the first reading, back to not known by Install_Counter.
enum Inline_Counter : int { Inline_Unknown, Inline_Time_Stamp, Inline_Monotonic };
extern std::atomic<int> inline_counter;

// The monotonic clock in nanoseconds; false when it cannot be read.
inline bool Read_Monotonic_Clock(std::int64_t* nanoseconds) {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    *nanoseconds = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

}  // namespace Orvane::Platform

namespace Orvane {

// Read_Counter when the counter cannot be read inline.
bool Read_Counter_Slow(std::int64_t* value);

// Stores the current counter value; true only when the counter was read.
inline bool Read_Counter(std::int64_t* value) {
    switch (Platform::inline_counter.load(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
        case Platform::Inline_Time_Stamp:
            *value = static_cast<std::int64_t>(__builtin_ia32_rdtsc());
            return true;
#endif
        case Platform::Inline_Monotonic:
            return Platform::Read_Monotonic_Clock(value);
        default:
            return Read_Counter_Slow(value);
    }
}
// (later - earlier) / frequency, in seconds; the frequency is read on every call.
double Seconds_Between(std::int64_t later, std::int64_t earlier);
// ticks / frequency, in seconds; the frequency is read on every call.
double Ticks_To_Seconds(std::int64_t ticks);

}  // namespace Orvane
