/*
 * Starts a pilot host as a child process and talks to it through two shared memory pages, one for
 * requests and one for replies. The constructor prepares the pages and descriptors, forks and
 * executes the command line. After that the caller waits for readiness, fills the request page and
 * makes one call at a time, matched to its reply by a sequence number. Every wait also polls for
 * the child's exit through one reaping method, which keeps the wait status for later callers.
 */
#include "fake_referee.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Pilot_Host_Test {

namespace {

using Clock = std::chrono::steady_clock;

// Moves a descriptor to 100 or above and closes the original, so that the dup2 calls in the child,
// whose targets are low fixed numbers, cannot overwrite a source still to be copied. It also
// rejects the -1 of a failed open.
int High(int fd) {
    if (fd < 0) throw std::runtime_error("fake referee: cannot open a descriptor");
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 100);
    close(fd);
    return high;
}

// A new memfd has length zero, and touching a mapping past the end of its file raises SIGBUS, so
// the size is set first. The mapping stays valid after the descriptor is closed.
void* Map_Page(int fd) {
    if (ftruncate(fd, static_cast<off_t>(Pilot_Host::Page_Bytes)) != 0)
        throw std::runtime_error("fake referee: ftruncate");
    void* page = mmap(nullptr, Pilot_Host::Page_Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED) throw std::runtime_error("fake referee: mmap");
    return page;
}

}  // namespace

std::string Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

Fake_Referee::Fake_Referee(const Host_Launch& launch) {
    const int request_rw = High(memfd_create("quarn_request", MFD_CLOEXEC));
    const int reply_rw = High(memfd_create("quarn_reply", MFD_CLOEXEC));
    request_ = new (Map_Page(request_rw)) Pilot_Host::Request_Page();
    reply_ = new (Map_Page(reply_rw)) Pilot_Host::Reply_Page();
    // Overwrites what the constructor put there, before the fork, so the host cannot see the page
    // with its normal magic.
    if (launch.bad_magic) request_->magic = 0x12345678u;
    // Opening the memfd again through /proc gives a separate open file description that is
    // read-only. A dup would share the read-write mode of the first.
    const std::string self = "/proc/self/fd/" + std::to_string(request_rw);
    const int request_ro = High(open(self.c_str(), O_RDONLY | O_CLOEXEC));
    const int pilot = launch.pilot.empty() ? -1 : High(open(launch.pilot.c_str(), O_RDONLY));
    std::vector<std::pair<int, int>> extra;
    // The pair is turned round here: the launch lists target then path, while extra holds source
    // then target, as dup2 takes them.
    for (const auto& [target, path] : launch.extra_fds)
        extra.emplace_back(High(open(path.c_str(), O_RDONLY)), target);
    const int log = High(open(launch.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    const int null = High(open("/dev/null", O_RDONLY));
    int alive[2] = {-1, -1};
    if (!launch.no_liveness) {
        if (pipe2(alive, O_CLOEXEC) != 0) throw std::runtime_error("fake referee: pipe2");
        alive[0] = High(alive[0]);
        // This write end is close-on-exec, so the started program holds no copy of it, and closing
        // it here can bring end of file at the read end.
        alive_ = High(alive[1]);
    }

    // Both arrays are built before the fork and point into the strings of launch, which outlive
    // the execve. Each ends in the null pointer that execve requires.
    std::vector<char*> argv;
    for (const std::string& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : launch.env) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        // dup2 leaves close-on-exec off on the copy, so the fixed numbers survive execve while the
        // high-numbered sources close.
        if (!launch.no_request)
            dup2(launch.writable_request ? request_rw : request_ro, Pilot_Host::Request_Fd);
        dup2(reply_rw, Pilot_Host::Reply_Fd);
        if (pilot >= 0) dup2(pilot, Pilot_Host::Pilot_Fd);
        if (alive[0] >= 0) dup2(alive[0], Pilot_Host::Alive_Fd);
        for (const auto& [from, to] : extra) dup2(from, to);
        if (chdir(launch.run_dir.c_str()) != 0) _exit(126);
        if (launch.uid >= 0) {
            const auto id = static_cast<uid_t>(launch.uid);
            // Groups go first and the user last: once the uid has changed, the process no longer
            // has the privilege to change its groups.
            if (setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 ||
                setresuid(id, id, id) != 0)
                _exit(126);
        }
        execve(argv[0], argv.data(), env.data());
        // Reached only when execve fails. _exit skips the destructors and exit handlers copied
        // from the parent.
        _exit(127);
    }
    for (const int fd : {request_rw, reply_rw, request_ro, pilot, log, null, alive[0]})
        if (fd >= 0) close(fd);
    for (const auto& e : extra) close(e.first);
    if (pid_ < 0) throw std::runtime_error("fake referee: fork");
}

Fake_Referee::~Fake_Referee() {
    // A child already reaped is not signalled, because its pid may by now belong to another
    // process.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
    Close_Liveness();
    munmap(request_, Pilot_Host::Page_Bytes);
    munmap(reply_, Pilot_Host::Page_Bytes);
}

void Fake_Referee::Close_Liveness() {
    if (alive_ >= 0) close(alive_);
    // Forgetting the number makes a second call harmless, such as the destructor's after a test
    // has closed the pipe itself.
    alive_ = -1;
}

// A child can be waited for only once, so the first success stores the status and later calls
// return at once. Without block, a child still running gives false.
bool Fake_Referee::Reap(bool block) {
    if (exited_) return true;
    int status = 0;
    if (waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) {
        exited_ = true;
        status_ = status;
    }
    return exited_;
}

bool Fake_Referee::Wait_Ready(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (reply_->ready.load(std::memory_order_acquire) == 0) {
        if (Reap(false) || Clock::now() > until) return false;
        const timespec pause{0, 20000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

bool Fake_Referee::Call(Pilot_Host::Request kind, double seconds) {
    if (exited_) return false;
    request_->request = static_cast<std::uint32_t>(kind);
    // The number advances even when the call later times out. If call 3 is abandoned and call 4
    // published, a late reply numbered 3 does not match and the wait goes on.
    const std::uint32_t seq = ++seq_;
    Pilot_Host::Publish(request_->request_seq, seq, reply_->host_sleeping);
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const std::uint32_t seen = reply_->reply_seq.load(std::memory_order_acquire);
        if (seen == seq) return true;
        // A change leads straight back to reading reply_seq; the child's exit and the deadline are
        // checked only when this returns false.
        if (Pilot_Host::Wait_For_Change(reply_->reply_seq, seen, spin_ns, 10000000,
                                        request_->referee_sleeping))
            continue;
        if (Reap(false) || Clock::now() > until) return false;
    }
}

// The result is the raw waitpid status, so exit code 3 comes back as 768 and needs WEXITSTATUS.
// After a timeout the killed child is still reaped, so a later call returns its stored status
// instead of -1.
int Fake_Referee::Wait_Exit(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!Reap(false)) {
        if (Clock::now() > until) {
            kill(pid_, SIGKILL);
            Reap(true);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status_;
}

// The batch runner's sandbox: bwrap with every namespace, nothing of the run directory but
// the pilot's files, bound by descriptor (so a 0700 run directory works for any user).
Host_Launch Bwrap_Launch(const std::string& host, const std::string& dir, const std::string& file,
                         bool python, bool ordinary_user) {
    Host_Launch launch;
    if (ordinary_user) {
        launch.argv = {"/usr/bin/setpriv", "--reuid", "54321",
                       "--regid",          "54321",   "--clear-groups"};
    }
    // The numbers after --ro-bind-fd must agree with the targets in extra_fds below.
    const std::vector<std::string> bwrap = {"/usr/bin/bwrap",
                                            "--unshare-all",
                                            "--unshare-user",
                                            "--die-with-parent",
                                            "--new-session",
                                            "--as-pid-1",
                                            "--cap-drop",
                                            "ALL",
                                            "--clearenv",
                                            "--ro-bind",
                                            "/usr",
                                            "/usr",
                                            "--symlink",
                                            "usr/lib",
                                            "/lib",
                                            "--symlink",
                                            "usr/lib64",
                                            "/lib64",
                                            "--symlink",
                                            "usr/bin",
                                            "/bin",
                                            "--ro-bind",
                                            "/etc/ld.so.cache",
                                            "/etc/ld.so.cache",
                                            "--dev",
                                            "/dev",
                                            "--tmpfs",
                                            "/pilot",
                                            "--ro-bind-fd",
                                            "10",
                                            "/pilot/" + file,
                                            "--ro-bind-fd",
                                            "11",
                                            "/quarn/quarn_pilot_host"};
    launch.argv.insert(launch.argv.end(), bwrap.begin(), bwrap.end());
    launch.extra_fds = {{10, dir + "/" + file}, {11, host}};
    if (python) {
        // Replaces a three-character extension: "python_pilot.so" gives "python_pilot.py".
        const std::string py = file.substr(0, file.size() - 3) + ".py";
        launch.argv.insert(launch.argv.end(), {"--ro-bind-fd", "12", "/pilot/" + py});
        launch.extra_fds.emplace_back(12, dir + "/" + py);
    }
    // bwrap takes the first argument that is not an option as the command, so this must come after
    // every bind, including the Python one.
    launch.argv.insert(launch.argv.end(), {"--chdir", "/pilot", "/quarn/quarn_pilot_host", file});
    launch.run_dir = dir;
    launch.pilot = dir + "/" + file;
    launch.log = dir + "/host.log";
    return launch;
}

}  // namespace Pilot_Host_Test
