// The high-resolution performance counter, and the three counter operations the program
// uses for frame timing and for timing every pilot's Tick.
#pragma once

#include <cstdint>

namespace Orvane::Platform {

// Where counter readings come from. The default source is the monotonic clock in
// nanoseconds; tests install a scripted one.
class Counter_Source {
public:
    virtual ~Counter_Source() = default;
    // Stores the current reading; false when the counter cannot be read.
    virtual bool Query(std::int64_t* value) = 0;
    // Ticks per second.
    virtual std::int64_t Frequency() = 0;
};

// The process-wide source: the monotonic clock unless one was installed.
Counter_Source& Counter();
// Installs `source` (not owned) as the process-wide source; null restores the monotonic clock.
void Install_Counter(Counter_Source* source);

}  // namespace Orvane::Platform

namespace Orvane {

// Stores the current counter value; true only when the counter was read.
bool Read_Counter(std::int64_t* value);
// (later - earlier) / frequency, in seconds; the frequency is read on every call.
double Seconds_Between(std::int64_t later, std::int64_t earlier);
// ticks / frequency, in seconds; the frequency is read on every call.
double Ticks_To_Seconds(std::int64_t ticks);

}  // namespace Orvane
