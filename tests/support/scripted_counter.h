// A performance counter whose readings the test decides: the scripted readings in turn (the
// last one repeats), or `now` while none are scripted; a failing counter when `fail` is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/counter.h"

namespace Test_Support {

class Scripted_Counter : public Orvane::Platform::Counter_Source {
public:
    explicit Scripted_Counter(std::int64_t ticks_per_second = 1000000)
        : frequency(ticks_per_second) {}

    bool Query(std::int64_t* value) override;
    std::int64_t Frequency() override { return frequency; }

    std::vector<std::int64_t> readings;
    std::size_t next = 0;  // the reading the next query returns
    std::int64_t now = 0;
    std::int64_t frequency;
    bool fail = false;
};

}  // namespace Test_Support
