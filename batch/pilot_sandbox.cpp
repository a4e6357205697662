#include "batch/pilot_sandbox.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace Batch {

const char* const Passed_Environment[] = {
    "QUARN_PYTHON_PILOT",
    "OPENBLAS_NUM_THREADS",
    "OMP_NUM_THREADS",
    "MKL_NUM_THREADS",
    "PYTHONHASHSEED",
    "LANG",
    "LC_ALL",
    nullptr,
};

namespace {

const char Bwrap[] = "/usr/bin/bwrap";
const char Host_In_Sandbox[] = "/quarn/quarn_pilot_host";
const char Stage_Folder[] = "/tmp/quarn-stage";

// Descriptors the launcher hands to bubblewrap for its binds (the host closes them all).
constexpr int Bind_Pilot_Fd = 10;
constexpr int Bind_Module_Fd = 11;
constexpr int Bind_Data_Fd = 12;
constexpr int Bind_Host_Fd = 13;

int Make_Memfd(const char* name, std::size_t bytes) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (bytes > 0 && ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A read-only descriptor of the same memfd, so the host can map it for reading only.
int Read_Only_Copy(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool Exists(const std::string& path, bool directory) {
    struct stat s {};
    if (lstat(path.c_str(), &s) != 0) return false;
    return directory ? S_ISDIR(s.st_mode) : S_ISREG(s.st_mode);
}

std::string Without_Suffix(const std::string& file) {
    const std::size_t dot = file.rfind(".so");
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// The children of a process (from /proc), first one only.
pid_t First_Child(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    long child = 0;
    if (!(in >> child)) return 0;
    return static_cast<pid_t>(child);
}

// A descriptor the sandbox shows at `inside`.
struct Stage_Bind {
    int target;  // its number in the launcher
    bool directory;
    std::string inside;
    bool staged = false;  // bound through the staging folder (Stage_Binds)
};

// Where the launcher stages a descriptor in its own mount namespace.
std::string Stage_Path(int target) {
    return std::string(Stage_Folder) + "/" + std::to_string(target);
}

struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    // (source descriptor, descriptor number in the launched process)
    std::vector<std::pair<int, int>> fds;
    std::vector<Stage_Bind> binds;
    bool stage = false;                    // some bind goes through the staging folder
    std::vector<std::string> stage_paths;  // Stage_Path of each bind, made before the fork
    bool sandboxed = false;
    bool drop_root = false;
    std::uint32_t uid = 0;
    std::string directory;  // working directory (unsandboxed)
    pid_t parent = 0;       // the process that forks the launcher
};

// As root, before giving root up: each staged bind (a folder) cloned as a detached mount from
// its descriptor (root reaches it whatever folder it lies in), then a mount namespace of the
// launcher's own with a small tmpfs at /tmp, where the clones are attached read-only, at
// Stage_Folder; the launched uid reaches them there and nothing else of the run directory.
bool Stage_Binds(const Launch& launch) {
    int trees[8];
    const std::size_t count = launch.binds.size() < 8 ? launch.binds.size() : 8;
    for (std::size_t i = 0; i < count; ++i) {
        trees[i] = -1;
        if (!launch.binds[i].staged) continue;
        trees[i] = open_tree(launch.binds[i].target, "",
                             OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_EMPTY_PATH);
        if (trees[i] < 0) return false;
    }
    if (unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    mkdir("/tmp", 01777);
    if (mount("quarn-stage", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=64k") != 0)
        return false;
    if (mkdir(Stage_Folder, 0755) != 0) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const Stage_Bind& b = launch.binds[i];
        if (!b.staged) continue;
        const char* target = launch.stage_paths[i].c_str();
        if (b.directory) {
            if (mkdir(target, 0755) != 0) return false;
        } else {
            const int made = open(target, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (made < 0) return false;
            close(made);
        }
        if (move_mount(trees[i], "", AT_FDCWD, target, MOVE_MOUNT_F_EMPTY_PATH) != 0) return false;
        if (mount(nullptr, target, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                  nullptr) != 0)
            return false;
        close(trees[i]);
    }
    return true;
}

// After fork: the descriptors in place, root given up, then exec. Only async-signal-safe
// calls from here on; a failure ends the process with status 127.
[[noreturn]] void Exec_Launch(const Launch& launch, const std::vector<char*>& argv,
                              const std::vector<char*>& env) {
    // The host dies with the process that started it, also when that process is killed while
    // this one is being set up: a parent gone before the signal was armed is seen here.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != launch.parent) _exit(127);
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
    // A full log refuses further writes instead of ending the host.
    signal(SIGXFSZ, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setsid();
    // Every source first to a high number, then to its place, so that no move overwrites
    // another's source.
    int moved[32];
    const std::size_t count = launch.fds.size() < 32 ? launch.fds.size() : 32;
    for (std::size_t i = 0; i < count; ++i) {
        moved[i] = fcntl(launch.fds[i].first, F_DUPFD, 100);
        if (moved[i] < 0) _exit(127);
    }
    for (std::size_t i = 0; i < count; ++i)
        if (dup2(moved[i], launch.fds[i].second) < 0) _exit(127);
    // Nothing else of this process passes on: not the runner's outputs, not another host's
    // channel (descriptors 5, 8 and 9 are not used; 6 is the liveness pipe, 7 the flights page;
    // 10 to 13 are the binds, which bubblewrap closes once it has bound them).
    close_range(5, 5, 0);
    close_range(8, 9, 0);
    close_range(14, ~0u, 0);
    if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(127);
    rlimit log_cap{Log_Cap, Log_Cap};
    setrlimit(RLIMIT_FSIZE, &log_cap);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (launch.stage && !Stage_Binds(launch)) _exit(127);
    if (launch.drop_root) {
        const gid_t gid = launch.uid;
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
            setresuid(launch.uid, launch.uid, launch.uid) != 0)
            _exit(127);
        // A change of user clears the parent-death signal: armed again, and the parent checked
        // again, so that nothing of the host outlives a runner killed in the meantime.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != launch.parent) _exit(127);
    }
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // bubblewrap starts its sandbox's init and then lets it go on through an eventfd, which has
    // no end of file: killed in between, it would leave that init waiting for ever. It is given
    // its own parent-death signal instead (--die-with-parent), armed where it is safe; until
    // then, a runner gone is seen by the host, whose liveness pipe has ended, and the sandbox
    // ends with it.
    if (launch.sandboxed) prctl(PR_SET_PDEATHSIG, 0);
    execve(argv[0], argv.data(), env.data());
    _exit(127);
}

}  // namespace

std::string Host_Program_Beside_Self() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, static_cast<std::size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "quarn_pilot_host";
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

Host_Process::~Host_Process() {
    Quit_Host();
    Close();
}

void Host_Process::Close() {
    if (request_) munmap(request_, Pilot_Host::Page_Bytes);
    if (reply_) munmap(const_cast<Pilot_Host::Reply_Page*>(reply_), Pilot_Host::Page_Bytes);
    if (flights_) munmap(const_cast<Pilot_Host::Flights_Page*>(flights_), Pilot_Host::Page_Bytes);
    request_ = nullptr;
    reply_ = nullptr;
    flights_ = nullptr;
    for (int* fd : {&request_fd_, &reply_fd_, &log_fd_, &alive_fd_, &flights_fd_, &pidfd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

bool Host_Process::Start(const Sandbox_Settings& settings, const std::string& file,
                         std::uint32_t slot, std::string* error) {
    Kill_Host();
    Close();
    ended_ = false;
    asked_to_end_ = false;
    host_pid_ = 0;
    first_ = 0;
    flight_ = 1;
    sandboxed_ = settings.isolation == Isolation::Sandboxed;

    request_fd_ = Make_Memfd("quarn-request", Pilot_Host::Page_Bytes);
    reply_fd_ = Make_Memfd("quarn-reply", Pilot_Host::Page_Bytes);
    flights_fd_ = Make_Memfd("quarn-flights", Pilot_Host::Page_Bytes);
    log_fd_ = Make_Memfd("quarn-log", 0);
    const int request_read_only = request_fd_ >= 0 ? Read_Only_Copy(request_fd_) : -1;
    // Both ends close on exec, so that no other host (nor its launcher, once it runs) keeps a
    // write end: the pipe ends exactly when this process lets go of it.
    int alive[2] = {-1, -1};
    if (request_fd_ < 0 || reply_fd_ < 0 || flights_fd_ < 0 || log_fd_ < 0 ||
        request_read_only < 0 || pipe2(alive, O_CLOEXEC) != 0) {
        *error = std::string("no memory for a pilot host's channel: ") + std::strerror(errno);
        if (request_read_only >= 0) close(request_read_only);
        Close();
        return false;
    }
    alive_fd_ = alive[1];
    void* request =
        mmap(nullptr, Pilot_Host::Page_Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, request_fd_, 0);
    void* reply =
        mmap(nullptr, Pilot_Host::Page_Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, reply_fd_, 0);
    void* flights =
        mmap(nullptr, Pilot_Host::Page_Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, flights_fd_, 0);
    if (request == MAP_FAILED || reply == MAP_FAILED || flights == MAP_FAILED) {
        *error = std::string("cannot map a pilot host's channel: ") + std::strerror(errno);
        for (void* page : {request, reply, flights})
            if (page != MAP_FAILED) munmap(page, Pilot_Host::Page_Bytes);
        close(request_read_only);
        close(alive[0]);
        Close();
        return false;
    }
    request_ = new (request) Pilot_Host::Request_Page;
    reply_ = new (reply) Pilot_Host::Reply_Page;
    flights_ = new (flights) Pilot_Host::Flights_Page;

    const int dev_null = open("/dev/null", O_RDONLY | O_CLOEXEC);  // stdin only
    std::vector<int> to_close = {request_read_only, dev_null, alive[0]};
    Launch launch;
    launch.fds = {{dev_null, 0},
                  {log_fd_, 1},
                  {log_fd_, 2},
                  {request_read_only, Pilot_Host::Request_Fd},
                  {reply_fd_, Pilot_Host::Reply_Fd},
                  {alive[0], Pilot_Host::Alive_Fd},
                  {flights_fd_, Pilot_Host::Flights_Fd}};
    for (const char* const* name = Passed_Environment; *name; ++name) {
        if (const char* value = std::getenv(*name))
            launch.env.push_back(std::string(*name) + "=" + value);
    }
    // One thread for numerical libraries unless asked otherwise (the thread limit, and every
    // thread's time is charged); Python's hashing fixed, so that a flight can be repeated
    // exactly; its output unbuffered, so that nothing is lost when the host ends.
    const char* const defaults[][2] = {
        {"OPENBLAS_NUM_THREADS", "1"}, {"OMP_NUM_THREADS", "1"}, {"PYTHONHASHSEED", "0"}};
    for (const auto& d : defaults)
        if (!std::getenv(d[0])) launch.env.push_back(std::string(d[0]) + "=" + d[1]);
    launch.env.push_back("PYTHONUNBUFFERED=1");
    launch.env.push_back("PYTHONDONTWRITEBYTECODE=1");
    launch.env.push_back("PATH=/usr/bin:/bin");

    std::vector<std::string> host_arguments = {"--flights", "--memory-mb",
                                               std::to_string(settings.memory_mb), "--threads",
                                               std::to_string(settings.threads)};
    if (settings.cpu_seconds > 0)
        host_arguments.insert(host_arguments.end(),
                              {"--cpu-seconds", std::to_string(settings.cpu_seconds)});
    const std::string name = file.empty() ? "probe.so" : file;
    if (sandboxed_) {
        const std::string base = settings.run_directory + "/" + Without_Suffix(file);
        launch.sandboxed = true;
        launch.drop_root = geteuid() == 0;
        launch.uid = Host_Uid_Base + slot;
        std::vector<std::string>& a = launch.argv;
        a = {Bwrap,
             "--unshare-all",
             "--unshare-user",
             "--disable-userns",
             "--die-with-parent",
             "--new-session",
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
             "--ro-bind-try",
             "/etc/ld.so.cache",
             "/etc/ld.so.cache"};
        for (const char* device : {"/dev/null", "/dev/zero", "/dev/urandom"})
            a.insert(a.end(), {"--dev-bind", device, device});
        // What the sandbox shows of the run directory, each from a descriptor opened here.
        auto bind = [&](const std::string& path, bool directory, int target,
                        const std::string& inside) {
            const int fd =
                open(path.c_str(), (directory ? O_PATH | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
            if (fd < 0) return false;
            to_close.push_back(fd);
            launch.fds.emplace_back(fd, target);
            launch.binds.push_back(Stage_Bind{target, directory, inside});
            return true;
        };
        if (!bind(settings.host_program, false, Bind_Host_Fd, Host_In_Sandbox)) {
            *error =
                settings.host_program + ": cannot open the pilot host: " + std::strerror(errno);
            for (int fd : to_close) close(fd);
            Close();
            return false;
        }
        if (!file.empty()) {
            if (!bind(settings.run_directory + "/" + file, false, Bind_Pilot_Fd,
                      "/pilot/" + file)) {
                *error = file + ": cannot open: " + std::strerror(errno);
                for (int fd : to_close) close(fd);
                Close();
                return false;
            }
            const std::string stem = Without_Suffix(file);
            if (Exists(base + ".py", false))
                bind(base + ".py", false, Bind_Module_Fd, "/pilot/" + stem + ".py");
            if (Exists(base + ".data", true))
                bind(base + ".data", true, Bind_Data_Fd, "/pilot/" + stem + ".data");
        } else {
            a.insert(a.end(), {"--dir", "/pilot"});
        }
        for (Stage_Bind& b : launch.binds) {
            // Root gives itself up before bubblewrap starts, and its uid may not be able to
            // reach the run directory. A file is then handed over as its bytes (bubblewrap
            // copies them from the descriptor into the sandbox); a folder is bound into a
            // staging folder of the launcher's own mount namespace first (Stage_Binds), which
            // costs a namespace more, so only a pilot with a data folder pays it. An ordinary
            // user's bubblewrap binds the descriptors itself.
            if (!launch.drop_root) {
                a.insert(a.end(), {"--ro-bind-fd", std::to_string(b.target), b.inside});
            } else if (b.directory) {
                b.staged = true;
                launch.stage = true;
                a.insert(a.end(), {"--ro-bind", Stage_Path(b.target), b.inside});
            } else {
                // Programs and libraries keep their execute permission.
                a.insert(a.end(),
                         {"--perms", "0555", "--ro-bind-data", std::to_string(b.target), b.inside});
            }
        }
        for (const std::string& variable : launch.env) {
            const std::size_t eq = variable.find('=');
            a.insert(a.end(), {"--setenv", variable.substr(0, eq), variable.substr(eq + 1)});
        }
        a.insert(a.end(), {"--remount-ro", "/", "--chdir", "/pilot", Host_In_Sandbox});
        launch.env = {"PATH=/usr/bin:/bin"};
    } else {
        // Unsandboxed, the host shares its user's process count: no thread limit of its own.
        host_arguments[4] = "0";
        launch.argv = {settings.host_program, "--no-seccomp"};
        launch.directory = settings.run_directory;
    }
    launch.argv.insert(launch.argv.end(), host_arguments.begin(), host_arguments.end());
    launch.argv.push_back(name);

    for (const Stage_Bind& b : launch.binds) launch.stage_paths.push_back(Stage_Path(b.target));
    std::vector<char*> argv;
    for (std::string& s : launch.argv) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& s : launch.env) env.push_back(s.data());
    env.push_back(nullptr);

    Prepare_For_Children();
    std::fflush(nullptr);
    launch.parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) Exec_Launch(launch, argv, env);
    const int fork_errno = errno;
    for (int fd : to_close) close(fd);
    if (pid < 0) {
        *error = std::string("cannot start a pilot host: ") + std::strerror(fork_errno);
        Close();
        return false;
    }
    launcher_ = pid;
    return true;
}

bool Host_Process::Ready() {
    if (host_pid_ > 0) return true;
    if (!reply_ || reply_->ready.load(std::memory_order_acquire) != flight_) return false;
    if (first_ <= 0) {
        // Sandboxed: bubblewrap -> its init in the new process-id namespace -> the host.
        const pid_t init = sandboxed_ ? First_Child(launcher_) : 0;
        first_ = sandboxed_ ? (init > 0 ? First_Child(init) : 0) : launcher_;
        if (first_ <= 0) return false;
    }
    // The host's first process has no other child than the flight's process.
    const pid_t flight = First_Child(first_);
    // Its clock is looked up once (each lookup is a system call of its own); it is signalled
    // through a descriptor of its own, so that a process id used again is never hit.
    if (flight <= 0 || clock_getcpuclockid(flight, &cpu_clock_) != 0) return false;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, flight, 0));
    if (pidfd < 0) return false;
    if (pidfd_ >= 0) close(pidfd_);
    pidfd_ = pidfd;
    host_pid_ = flight;
    return true;
}

bool Host_Process::Cpu_Nanoseconds(std::uint64_t* ns) const {
    if (host_pid_ <= 0) return false;
    timespec t{};
    if (clock_gettime(cpu_clock_, &t) != 0) return false;
    *ns = static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull +
          static_cast<std::uint64_t>(t.tv_nsec);
    return true;
}

bool Host_Process::Memory_Peaks(std::uint64_t* virtual_kb, std::uint64_t* resident_kb) const {
    if (host_pid_ <= 0) return false;
    std::ifstream status("/proc/" + std::to_string(host_pid_) + "/status");
    bool found = false;
    for (std::string line; std::getline(status, line);) {
        unsigned long long kb = 0;
        if (std::sscanf(line.c_str(), "VmPeak: %llu", &kb) == 1) {
            *virtual_kb = kb;
            found = true;
        } else if (std::sscanf(line.c_str(), "VmHWM: %llu", &kb) == 1) {
            *resident_kb = kb;
        }
    }
    return found;
}

namespace {

Child_End End_Of(int status, bool through_bwrap) {
    Child_End end;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.status = WEXITSTATUS(status);
        // bubblewrap passes a signal that ended the host on as status 128 + the signal.
        if (through_bwrap && end.status > 128 && end.status < 128 + NSIG) {
            end.exited = false;
            end.signal = end.status - 128;
            end.status = 0;
        }
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

}  // namespace

bool Host_Process::Flight_Ended() const {
    return flights_ && flights_->ended.load(std::memory_order_acquire) == flight_;
}

bool Host_Process::Launcher_Ended() {
    if (launcher_ <= 0) return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(launcher_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != launcher_) return false;
    launcher_ = -1;
    launcher_end_ = End_Of(status, sandboxed_);
    return true;
}

bool Host_Process::Ended(Child_End* end) {
    if (ended_) {
        *end = end_;
        return true;
    }
    if (Flight_Ended()) {
        // As the host's first process saw it end.
        end_ = End_Of(flights_->wait_status.load(std::memory_order_relaxed), false);
    } else if (launcher_ <= 0 || Launcher_Ended()) {
        // The whole host is gone, and the flight with it.
        end_ = launcher_end_;
    } else {
        return false;
    }
    ended_ = true;
    if (pidfd_ >= 0) close(pidfd_);
    pidfd_ = -1;
    *end = end_;
    return true;
}

void Host_Process::Kill() {
    Child_End end;
    if (Ended(&end)) return;
    if (host_pid_ > 0 && pidfd_ >= 0 &&
        syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) == 0) {
        // The host's first process reaps it at once and says so; should it not, the host goes.
        if (Await_End(20000)) return;
    }
    Kill_Host();
}

bool Host_Process::Await_End(int rounds) {
    Child_End end;
    for (int waited = 0; waited < rounds; ++waited) {
        if (Ended(&end)) return true;
        // An end under way comes within a few rounds of yielding; after them, short sleeps.
        if (waited > 100) {
            timespec pause{0, 50000};
            nanosleep(&pause, nullptr);
        } else {
            sched_yield();
        }
    }
    return Ended(&end);
}

void Host_Process::Kill_Host() {
    if (pidfd_ >= 0) close(pidfd_);
    pidfd_ = -1;
    if (launcher_ > 0) {
        // Unsandboxed the host leads a session of its own; sandboxed, bubblewrap's end takes
        // its namespace with it (--die-with-parent), and with it everything the host started.
        kill(-launcher_, SIGKILL);
        kill(launcher_, SIGKILL);
        // Should anything of it have escaped the kill, it ends itself once it waits.
        if (alive_fd_ >= 0) close(alive_fd_);
        alive_fd_ = -1;
        int status = 0;
        while (waitpid(launcher_, &status, 0) < 0 && errno == EINTR) {}
        launcher_ = -1;
        launcher_end_ = Child_End{};
        launcher_end_.signal = SIGKILL;
    }
    if (!ended_) {
        ended_ = true;
        end_ = Child_End{};
        end_.signal = SIGKILL;
    }
}

void Host_Process::Finish() {
    if (!Await_End(1000)) Kill();
}

bool Host_Process::Next_Flight() {
    Child_End end;
    if (asked_to_end_ || !Ended(&end) || !Flight_Ended() || launcher_ <= 0 || Launcher_Ended())
        return false;
    // The next flight's log starts empty (its process writes from the start).
    if (ftruncate(log_fd_, 0) != 0) return false;
    ++flight_;
    host_pid_ = 0;
    ended_ = false;
    end_ = Child_End{};
    request_->request = static_cast<std::uint32_t>(Pilot_Host::Request::Next_Flight);
    Pilot_Host::Publish(request_->request_seq,
                        request_->request_seq.load(std::memory_order_relaxed) + 1,
                        reply_->host_sleeping);
    return true;
}

void Host_Process::Ask_To_End() {
    Child_End end;
    if (asked_to_end_ || launcher_ <= 0 || !Ended(&end) || !Flight_Ended()) return;
    // Between flights the host's first process ends by itself when asked to.
    request_->request = static_cast<std::uint32_t>(Pilot_Host::Request::Quit);
    Pilot_Host::Publish(request_->request_seq,
                        request_->request_seq.load(std::memory_order_relaxed) + 1,
                        reply_->host_sleeping);
    asked_to_end_ = true;
}

void Host_Process::Quit_Host() {
    Ask_To_End();
    if (asked_to_end_) {
        for (int waited = 0; waited < 1000 && !Launcher_Ended(); ++waited) {
            timespec pause{0, 50000};
            nanosleep(&pause, nullptr);
        }
    }
    Kill_Host();
}

std::string Host_Process::Log(bool* cut) const {
    *cut = false;
    if (log_fd_ < 0) return "";
    struct stat s {};
    if (fstat(log_fd_, &s) != 0) return "";
    std::size_t size = static_cast<std::size_t>(s.st_size);
    if (size >= Log_Cap) {
        size = Log_Cap;
        *cut = true;
    }
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(log_fd_, text.data() + got, size - got, static_cast<off_t>(got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

}  // namespace Batch

namespace Batch {

bool Probe_Sandbox(const Sandbox_Settings& settings, std::string* refused) {
    if (settings.host_program.empty()) {
        *refused = "the pilot host (quarn_pilot_host) is not beside quarn_batch";
        return false;
    }
    if (settings.isolation == Isolation::Sandboxed && access(Bwrap, X_OK) != 0) {
        *refused = std::string("bubblewrap (") + Bwrap + ") is not installed";
        return false;
    }
    Host_Process host;
    std::string error;
    if (!host.Start(settings, "", 0, &error)) {
        *refused = error;
        return false;
    }
    timespec pause{0, 1000000};
    for (int waited = 0; waited < 20000; ++waited) {
        if (host.Ready()) {
            host.Kill();
            return true;
        }
        Child_End end;
        if (host.Ended(&end)) {
            bool cut = false;
            std::string log = host.Log(&cut);
            while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
            const std::size_t line = log.rfind('\n');
            if (line != std::string::npos) log = log.substr(line + 1);
            *refused = "a pilot host could not start (" + end.Describe() + ")" +
                       (log.empty() ? std::string() : ": " + log);
            return false;
        }
        nanosleep(&pause, nullptr);
    }
    host.Kill();
    *refused = "a pilot host did not start within 20 s";
    return false;
}

}  // namespace Batch
