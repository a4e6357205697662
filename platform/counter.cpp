#include "platform/counter.h"

#include <ctime>

namespace Orvane::Platform {

namespace {

// The monotonic clock in nanoseconds.
class Monotonic_Counter : public Counter_Source {
public:
    bool Query(std::int64_t* value) override {
        timespec now{};
        if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
        *value = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
        return true;
    }
    std::int64_t Frequency() override { return 1000000000; }
};

Monotonic_Counter monotonic;
Counter_Source* installed = nullptr;

}  // namespace

Counter_Source& Counter() { return installed ? *installed : monotonic; }

void Install_Counter(Counter_Source* source) { installed = source; }

}  // namespace Orvane::Platform

namespace Orvane {

bool Read_Counter(std::int64_t* value) { return Platform::Counter().Query(value); }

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
