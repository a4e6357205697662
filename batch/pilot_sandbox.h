// Pilot hosts and their sandbox: every pilot of a refereed batch run flies in a process of its
// own, the pilot host (quarn_pilot_host, beside quarn_batch), started by exec and never a fork
// of anything that holds a contest. Sandboxed, it is started through bubblewrap (/usr/bin/bwrap):
//
//   - namespaces of its own: user, process ids, network (none), IPC, host name, cgroup, mounts;
//     it dies with the process that started it (--die-with-parent), in a session of its own;
//   - as a user of its own: the starting process, when it is root, first becomes a dedicated
//     uid (Host_Uid_Base + n, no account needed), so no limit is lifted by being root; an
//     ordinary user's hosts run as that user, mapped into their own user namespace;
//   - a read-only root holding /usr (with the /lib, /lib64, /bin links), /etc/ld.so.cache,
//     /dev/null, /dev/zero, /dev/urandom, the host program at /quarn/quarn_pilot_host, and
//     /pilot with the pilot's file, its NAME.py and its NAME.data/ folder when they exist, each
//     bound from a descriptor the runner opened (so a run directory only its owner may enter
//     still works once the host has dropped root); nothing else of the run directory;
//   - no capabilities, no new privileges, a scrubbed environment (Passed_Environment);
//   - the host itself then closes every descriptor but its channel, its liveness pipe and its
//     flights page, and forks each flight's process, which sets its memory, thread and CPU
//     limits and installs its system-call filter before it loads the pilot.
//
// Each host gets the read end of a pipe whose write end only its Host_Process holds (close on
// exec, closed when the host is killed or closed): when the runner ends, however it ends, the
// pipe ends with it and the host has itself killed, though bubblewrap's init above it lives on;
// its own CPU limit (cpu_seconds) is the backstop should its pilot have undone that.
//
// Unsandboxed (--unsandboxed), the host is exec'd directly in the run directory: the pilot is
// still a process of its own with its CPU time charged, but it can reach whatever its user
// can. The pilot's stdout and stderr go to a log of its own (a memfd, at most Log_Cap bytes).
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "batch/child_process.h"
#include "pilot_host/channel.h"

namespace Batch {

enum class Isolation { Sandboxed, Unsandboxed };

constexpr std::uint32_t Host_Uid_Base = 0x51500000u;  // dedicated uids when run as root
constexpr std::size_t Log_Cap = 1u << 20;             // bytes of a flight's log

struct Sandbox_Settings {
    Isolation isolation = Isolation::Sandboxed;
    std::string host_program;   // absolute path of quarn_pilot_host
    std::string run_directory;  // absolute; the pilots' files are opened there
    int memory_mb = 1024;       // the host's address space
    int threads = 64;           // threads (and processes) the host may have
    // CPU seconds after which the host ends itself (0: no such limit); above every limit the
    // referee enforces (Host_Cpu_Seconds), so only a host whose referee is gone meets it.
    std::uint64_t cpu_seconds = 0;
};

// Environment variables a host gets from the runner's environment, when set.
extern const char* const Passed_Environment[];

// quarn_pilot_host beside the running program, "" when it is not there.
std::string Host_Program_Beside_Self();

// Checks that this machine lets a sandboxed host start and answer (bubblewrap present, user
// namespaces allowed, the filter accepted): starts one with no pilot and asks it to quit.
// False with the layer that was refused in *refused.
bool Probe_Sandbox(const Sandbox_Settings& settings, std::string* refused);

// One pilot host and its channel. The host flies one flight after another, each in a process
// of its own that its first process forks before any pilot code ran (quarn_pilot_host
// --flights), so that every flight starts from the same state, as a newly started host's,
// without a sandbox started for each: what follows speaks of the current flight's process
// unless it says otherwise.
class Host_Process {
public:
    Host_Process() = default;
    Host_Process(const Host_Process&) = delete;
    Host_Process& operator=(const Host_Process&) = delete;
    ~Host_Process();  // asks the host to end, or kills it (with all it started), and reaps it

    // Starts a host for the pilot `file` of the run directory, its first flight under way;
    // `slot` picks its dedicated uid when run as root. False with the reason in *error
    // (nothing is left running).
    bool Start(const Sandbox_Settings& settings, const std::string& file, std::uint32_t slot,
               std::string* error);
    // Once the current flight has ended: the next flight under way, with an empty log. False
    // when the host can fly no more (it is gone): start another.
    bool Next_Flight();
    // Once the current flight has ended: asks the host to end, without waiting (several hosts
    // then end side by side); the destructor awaits it. It flies no more.
    void Ask_To_End();

    Pilot_Host::Request_Page& Request() const { return *request_; }
    const Pilot_Host::Reply_Page& Reply() const { return *reply_; }

    // The flight's process is up and has sandboxed itself (it said so and it was found).
    bool Ready();
    // The host's own process id as this process sees it (0 until Ready).
    pid_t Host_Pid() const { return host_pid_; }
    // CPU time the host has used, all its threads, in nanoseconds; false when it cannot be
    // read (the host is gone).
    bool Cpu_Nanoseconds(std::uint64_t* ns) const;

    // The host's peak address space and peak resident memory, in KiB; false when they cannot
    // be read (the host is gone).
    bool Memory_Peaks(std::uint64_t* virtual_kb, std::uint64_t* resident_kb) const;

    // True once the flight's process has ended (or the whole host), with how in *end.
    bool Ended(Child_End* end);
    // Ends the flight's process and everything it started; the host stays for its next
    // flight, unless it does not answer, when it is ended as a whole.
    void Kill();
    // A flight that was asked to end: given a moment to end by itself (so that its end is
    // accounted as any process's is), then killed like any other.
    void Finish();

    // What the host wrote on stdout and stderr (at most Log_Cap bytes), and whether it wrote
    // more than that.
    std::string Log(bool* cut) const;

private:
    void Close();
    bool Flight_Ended() const;   // the host's first process said the flight's process ended
    bool Launcher_Ended();       // the whole host is gone (reaped; how in launcher_end_)
    void Kill_Host();            // ends the whole host and reaps it
    bool Await_End(int rounds);  // the flight's end within `rounds` polls (about 50 µs each)
    void Quit_Host();            // asks the host to end between flights, then Kill_Host

    pid_t launcher_ = -1;       // the process this runner started (bwrap, or the host itself)
    pid_t first_ = 0;           // the host's first process, once found
    pid_t host_pid_ = 0;        // the flight's process, once Ready
    int pidfd_ = -1;            // the flight's process, to signal it
    clockid_t cpu_clock_ = 0;   // the flight's process CPU clock, once it is Ready
    std::uint32_t flight_ = 1;  // the current flight's number
    bool sandboxed_ = false;
    bool ended_ = false;         // the current flight's process has ended, as end_ says
    bool asked_to_end_ = false;  // the host was asked to Quit between flights
    Child_End end_;
    Child_End launcher_end_;
    int request_fd_ = -1, reply_fd_ = -1, log_fd_ = -1, flights_fd_ = -1;
    int alive_fd_ = -1;  // the liveness pipe's write end: never written, closed to end the host
    Pilot_Host::Request_Page* request_ = nullptr;
    Pilot_Host::Reply_Page* reply_ = nullptr;
    const Pilot_Host::Flights_Page* flights_ = nullptr;
};

}  // namespace Batch
