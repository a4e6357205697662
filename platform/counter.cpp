#include "platform/counter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QUARN_HAS_TIME_STAMP 1
#else
#define QUARN_HAS_TIME_STAMP 0
#endif

namespace Orvane::Platform {

namespace {

std::int64_t Monotonic_Nanoseconds() {
    std::int64_t now = -1;
    return Read_Monotonic_Clock(&now) ? now : -1;
}

// The monotonic clock in nanoseconds.
class Monotonic_Counter : public Counter_Source {
public:
    bool Query(std::int64_t* value) override { return Read_Monotonic_Clock(value); }
    std::int64_t Frequency() override { return 1000000000; }
};

#if QUARN_HAS_TIME_STAMP
std::int64_t Time_Stamp() { return static_cast<std::int64_t>(__rdtsc()); }

// The processor says its time-stamp counter is invariant, and the kernel's clock runs on it.
bool Time_Stamp_Usable() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) == 0 || a < 0x80000007u) return false;
    if (__get_cpuid(0x80000007u, &a, &b, &c, &d) == 0 || (d & (1u << 8)) == 0) return false;
    std::FILE* file =
        std::fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r");
    if (file == nullptr) return false;
    char name[32] = {};
    const bool read = std::fgets(name, sizeof name, file) != nullptr;
    std::fclose(file);
    return read && std::strcmp(name, "tsc\n") == 0 && Monotonic_Nanoseconds() >= 0;
}

// The time-stamp counter, its rate measured against the monotonic clock.
class Time_Stamp_Counter : public Counter_Source {
public:
    Time_Stamp_Counter() {
        Pair(&start_ticks_, &start_nanoseconds_);
        std::int64_t ticks = 0, nanoseconds = 0;
        do {
            Pair(&ticks, &nanoseconds);
        } while (nanoseconds - start_nanoseconds_ < 2000000);
        Measure(ticks, nanoseconds);
    }
    bool Query(std::int64_t* value) override {
        *value = Time_Stamp();
        return true;
    }
    std::int64_t Frequency() override {
        if (Time_Stamp() >= next_measure_) {
            std::int64_t ticks = 0, nanoseconds = 0;
            Pair(&ticks, &nanoseconds);
            Measure(ticks, nanoseconds);
        }
        return frequency_;
    }

private:
    // A counter reading and a clock reading taken together: the counter is read on both
    // sides of the clock and its middle kept, from the tightest of a few tries (a try that
    // was interrupted in between is far wider).
    static void Pair(std::int64_t* ticks, std::int64_t* nanoseconds) {
        std::int64_t narrowest = -1;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const std::int64_t before = Time_Stamp();
            const std::int64_t clock = Monotonic_Nanoseconds();
            const std::int64_t after = Time_Stamp();
            if (narrowest < 0 || after - before < narrowest) {
                narrowest = after - before;
                *ticks = before + (after - before) / 2;
                *nanoseconds = clock;
            }
        }
    }
    void Measure(std::int64_t ticks, std::int64_t nanoseconds) {
        const double elapsed = static_cast<double>(nanoseconds - start_nanoseconds_);
        frequency_ = std::llround(static_cast<double>(ticks - start_ticks_) * 1.0e9 / elapsed);
        if (frequency_ < 1) frequency_ = 1;
        next_measure_ = ticks + (ticks - start_ticks_);  // when the time since start doubled
    }

    std::int64_t start_ticks_ = 0;
    std::int64_t start_nanoseconds_ = 0;
    std::int64_t frequency_ = 1;
    std::int64_t next_measure_ = 0;
};
#endif

Monotonic_Counter monotonic;
Counter_Source* installed = nullptr;

struct Default_Counter {
    Counter_Source* source = &monotonic;
    bool time_stamp = false;
};

const Default_Counter& Chosen() {
    static const Default_Counter chosen = [] {
        Default_Counter counter;
#if QUARN_HAS_TIME_STAMP
        if (Time_Stamp_Usable()) {
            static Time_Stamp_Counter time_stamp;
            counter.source = &time_stamp;
            counter.time_stamp = true;
        }
#endif
        return counter;
    }();
    return chosen;
}

}  // namespace

Counter_Source& Counter() { return installed ? *installed : *Chosen().source; }

std::atomic<int> inline_counter{Inline_Unknown};

void Install_Counter(Counter_Source* source) {
    installed = source;
    inline_counter.store(Inline_Unknown, std::memory_order_relaxed);
}

bool Default_Counter_Is_Time_Stamp() { return Chosen().time_stamp; }

void Sleep_Seconds(double seconds) {
    if (!(seconds > 0.0)) return;
    timespec left{};
    left.tv_sec = static_cast<std::time_t>(seconds);
    left.tv_nsec = static_cast<long>((seconds - static_cast<double>(left.tv_sec)) * 1.0e9);
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

}  // namespace Orvane::Platform

namespace Orvane {

bool Read_Counter_Slow(std::int64_t* value) {
    if (Platform::installed != nullptr) return Platform::installed->Query(value);
    // From now on the default counter is read inline: the two readings around every pilot's
    // Tick cost only what the instruction or the clock's own call costs.
    Platform::inline_counter.store(
        Platform::Chosen().time_stamp ? Platform::Inline_Time_Stamp : Platform::Inline_Monotonic,
        std::memory_order_relaxed);
    return Platform::Chosen().source->Query(value);
}

double Seconds_Between(std::int64_t later, std::int64_t earlier) {
    // The difference wraps in two's complement like the 64-bit subtraction of the hardware.
    const auto difference = static_cast<std::int64_t>(static_cast<std::uint64_t>(later) -
                                                      static_cast<std::uint64_t>(earlier));
    return static_cast<double>(difference) * 1.0 /
           static_cast<double>(Platform::Counter().Frequency());
}

double Ticks_To_Seconds(std::int64_t ticks) {
    return static_cast<double>(ticks) * 1.0 / static_cast<double>(Platform::Counter().Frequency());
}

}  // namespace Orvane
