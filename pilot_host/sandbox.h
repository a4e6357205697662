// What the pilot host does to itself before it loads a pilot: resource limits, no new
// privileges, and a system-call filter whose refusals are reported in the reply page.
#pragma once

#include <cstdint>

#include "pilot_host/channel.h"

namespace Pilot_Host {

struct Limits {
    std::uint64_t memory_mb = 1024;  // RLIMIT_AS
    std::uint32_t threads = 64;      // RLIMIT_NPROC (every thread counts); 0: left as it is
    std::uint64_t cpu_seconds = 0;   // RLIMIT_CPU soft limit (SIGXCPU); 0: left as it is
};

// CPU seconds between RLIMIT_CPU's soft limit and its hard one (SIGKILL), so that a pilot that
// catches or blocks SIGXCPU is still ended.
constexpr std::uint64_t Cpu_Grace_Seconds = 10;

// Sets the limits (RLIMIT_CPU's hard limit Cpu_Grace_Seconds above its soft), a core size of 0, a
// small descriptor limit and no new privileges. Null on success, else what failed.
const char* Apply_Limits(const Limits& limits);

// Looks up ahead what Install_Filter's reports need (the calls' names), once a process: a
// process that forks one flight after another does it before the first.
void Prepare_Filter();

// Installs the SIGSYS handler that reports a refused call into `reply` (kept for the life of
// the process) and then the filter. Null on success, else what failed.
const char* Install_Filter(Reply_Page* reply);

}  // namespace Pilot_Host
