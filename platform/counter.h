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

// True while the default counter is the time-stamp counter and no other is installed: Read_Counter
// then reads it inline. Set by the first reading that finds it so, cleared by Install_Counter.
extern std::atomic<bool> time_stamp_direct;

}  // namespace Orvane::Platform

namespace Orvane {

// Read_Counter when the time-stamp counter cannot be read inline.
bool Read_Counter_Slow(std::int64_t* value);

// Stores the current counter value; true only when the counter was read.
inline bool Read_Counter(std::int64_t* value) {
#if defined(__x86_64__) || defined(__i386__)
    if (Platform::time_stamp_direct.load(std::memory_order_relaxed)) {
        *value = static_cast<std::int64_t>(__builtin_ia32_rdtsc());
        return true;
    }
#endif
    return Read_Counter_Slow(value);
}
// (later - earlier) / frequency, in seconds; the frequency is read on every call.
double Seconds_Between(std::int64_t later, std::int64_t earlier);
// ticks / frequency, in seconds; the frequency is read on every call.
double Ticks_To_Seconds(std::int64_t ticks);

}  // namespace Orvane
