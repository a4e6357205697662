// What the pilot host does to itself before it loads a pilot: resource limits, no new
// privileges, and a system-call filter whose refusals are reported in the reply page.
#pragma once

#include <cstdint>

#include "pilot_host/channel.h"

namespace Pilot_Host {

struct Limits {
    std::uint64_t memory_mb = 1024;  // RLIMIT_AS
    std::uint32_t threads = 64;      // RLIMIT_NPROC (every thread counts); 0: left as it is
};

// Sets the limits, a core size of 0, a small descriptor limit and no new privileges. Null on
// success, else what failed.
const char* Apply_Limits(const Limits& limits);

// Installs the SIGSYS handler that reports a refused call into `reply` (kept for the life of
// the process) and then the filter. Null on success, else what failed.
const char* Install_Filter(Reply_Page* reply);

}  // namespace Pilot_Host
