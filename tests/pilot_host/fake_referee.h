// A fake referee for the pilot host's tests and benchmark: it makes the two pages, starts the
// host (directly or through a launcher such as bwrap) with the descriptors in place, and
// makes calls over the channel as the batch runner's referee does.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "pilot_host/channel.h"

namespace Pilot_Host_Test {

struct Host_Launch {
    std::vector<std::string> argv;  // the whole command line (argv[0] a path)
    std::string run_dir;            // working directory of the process started
    std::string pilot;              // file opened read-only as descriptor 5 ("": none)
    std::vector<std::pair<int, std::string>> extra_fds;  // further read-only descriptors
    std::vector<std::string> env;                        // the whole environment
    std::string log;                                     // stdout and stderr go here
    int uid = -1;                                        // >= 0: run as this uid and gid
    // Faults for the start-up checks.
    bool no_request = false;
    bool writable_request = false;
    bool bad_magic = false;
    bool no_liveness = false;  // no liveness pipe at descriptor 6
};

class Fake_Referee {
public:
    explicit Fake_Referee(const Host_Launch& launch);
    ~Fake_Referee();
    Fake_Referee(const Fake_Referee&) = delete;
    Fake_Referee& operator=(const Fake_Referee&) = delete;

    // True once the host says it is ready; false when it ended or the time passed.
    bool Wait_Ready(double seconds);
    // One request and its reply; false when the host ended (or the time passed) first.
    bool Call(Pilot_Host::Request kind, double seconds = 20);
    // The host's wait status (-1 when it had to be killed after `seconds`).
    int Wait_Exit(double seconds = 20);
    // Closes the write end of the host's liveness pipe, as a referee's end does.
    void Close_Liveness();

    Pilot_Host::Request_Page& request() { return *request_; }
    const Pilot_Host::Reply_Page& reply() const { return *reply_; }
    pid_t pid() const { return pid_; }
    std::uint64_t spin_ns = 0;  // how long the referee spins for a reply before it sleeps

private:
    bool Reap(bool block);

    Pilot_Host::Request_Page* request_ = nullptr;
    Pilot_Host::Reply_Page* reply_ = nullptr;
    pid_t pid_ = -1;
    int alive_ = -1;  // the liveness pipe's write end
    bool exited_ = false;
    int status_ = 0;
    std::uint32_t seq_ = 0;
};

// The host `host` started as the batch runner starts it: bwrap with every namespace, a
// read-only /usr, the host as the namespace's pid 1 (so that bwrap's --info-fd child-pid is
// the host's, whose CPU clock the referee reads), and nothing of the run directory `dir` but the
// pilot's file (and its .py when `python`), bound by descriptor; as uid 54321 through setpriv when
// `ordinary_user`.
Host_Launch Bwrap_Launch(const std::string& host, const std::string& dir, const std::string& file,
                         bool python, bool ordinary_user);

// Everything a file holds ("" when it cannot be read).
std::string Read_File(const std::string& path);

}  // namespace Pilot_Host_Test
