// The pilot host's program: its command line, and the start-up and request loop that fly one
// pilot for the referee over the channel (channel.h).
//
//   quarn_pilot_host [--memory-mb N] [--threads N] [--cpu-seconds N] [--no-seccomp]
//                    [--spin-us N] [--flights] FILE_NAME
//
// FILE_NAME is the pilot's file name in the working directory (no folder), loaded as
// "./FILE_NAME". --memory-mb: RLIMIT_AS in MiB (default 1024). --threads: RLIMIT_NPROC
// (default 64; 0 leaves it as inherited). --cpu-seconds: RLIMIT_CPU, the CPU seconds after which
// the host is sent SIGXCPU, and SIGKILL Cpu_Grace_Seconds later (default 0: left as inherited);
// the referee's own limits come first, this ends a host whose referee is gone. --no-seccomp: no
// system-call filter. --spin-us: how long the host spins for the next request before it sleeps,
// when the request page's spin_ns is 0 (default 50). --flights: one flight after another, each in
// a process of its own forked before any pilot code ran (Request::Next_Flight, Flights_Page);
// the limits and the filter are a flight's, set in its process.
#pragma once

#include <cstdint>
#include <string>

#include "pilot_host/sandbox.h"

namespace Pilot_Host {

struct Host_Options {
    Limits limits;
    bool filter = true;
    bool flights = false;
    std::uint64_t spin_ns = 50000;
    std::string file;
};

// Null on success, else a one-line message for a usage error.
const char* Parse_Host_Options(int argc, const char* const* argv, Host_Options* options);

// Starts up (descriptors, channel, limits, filter, ready) and serves requests. Returns only
// with an exit status of channel.h's when it cannot start or is sent a bad request; it ends
// the process itself after Cleanup and Quit.
int Run_Host(const Host_Options& options);

}  // namespace Pilot_Host
