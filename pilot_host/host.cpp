#include "pilot_host/host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "pilot_host/channel.h"
#include "quarn_ai.h"

namespace Pilot_Host {

namespace {

constexpr std::uint64_t Slice_Ns = 100000000;  // how often a sleeping host checks its referee
constexpr std::size_t Name_Bytes = 255;        // the longest name passed on

bool Parse_Number(const char* text, std::uint64_t most, std::uint64_t* out) {
    if (!text || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > most) return false;
    *out = value;
    return true;
}

[[noreturn]] void Fail(int status, const char* what, const char* detail = nullptr) {
    if (detail) {
        std::fprintf(stderr, "quarn_pilot_host: %s: %s\n", what, detail);
    } else {
        std::fprintf(stderr, "quarn_pilot_host: %s\n", what);
    }
    std::fflush(stderr);
    _exit(status);
}

[[noreturn]] void End(int status) {
    std::fflush(nullptr);
    _exit(status);
}

// The two pages, checked: the request page read-only, the reply page writable, each a whole
// page long.
struct Pages {
    const Request_Page* request = nullptr;
    Reply_Page* reply = nullptr;
};

void Check_Descriptor(int fd, int access, const char* what) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) Fail(Exit_Descriptors, what, "not open");
    if ((flags & O_ACCMODE) != access) Fail(Exit_Descriptors, what, "opened in the wrong mode");
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(Page_Bytes))
        Fail(Exit_Descriptors, what, "shorter than a page");
}

Pages Map_Pages() {
    Check_Descriptor(Request_Fd, O_RDONLY, "the request page (descriptor 3)");
    Check_Descriptor(Reply_Fd, O_RDWR, "the reply page (descriptor 4)");
    void* request = mmap(nullptr, Page_Bytes, PROT_READ, MAP_SHARED, Request_Fd, 0);
    if (request == MAP_FAILED) Fail(Exit_Channel, "cannot map the request page", strerror(errno));
    void* reply = mmap(nullptr, Page_Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, Reply_Fd, 0);
    if (reply == MAP_FAILED) Fail(Exit_Channel, "cannot map the reply page", strerror(errno));
    Pages pages{static_cast<const Request_Page*>(request), static_cast<Reply_Page*>(reply)};
    if (pages.request->magic != Channel_Magic) Fail(Exit_Channel, "wrong channel magic");
    return pages;
}

// The liveness pipe, checked: a pipe's read end. The kernel is asked to send the host SIGKILL
// the moment the pipe's last write end closes (O_ASYNC with SIGKILL as the signal), so that a
// host whose referee is gone ends whatever its pilot is doing, blocked in a call included. A
// pilot may undo that on its own descriptor; the host then still sees the pipe ended whenever a
// wait slice passes (Referee_Gone). Which pipe it is, is kept: a pilot that closes or replaces
// the descriptor is taken for a referee gone, so that it cannot keep its host alive with a pipe
// of its own.
struct Liveness {
    dev_t device = 0;
    ino_t inode = 0;
};

Liveness Check_Liveness_Pipe() {
    const int flags = fcntl(Alive_Fd, F_GETFL);
    if (flags < 0) Fail(Exit_Descriptors, "the liveness pipe (descriptor 6)", "not open");
    struct stat info {};
    if ((flags & O_ACCMODE) != O_RDONLY || fstat(Alive_Fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        Fail(Exit_Descriptors, "the liveness pipe (descriptor 6)", "not a pipe's read end");
    if (fcntl(Alive_Fd, F_SETOWN, getpid()) != 0 || fcntl(Alive_Fd, F_SETSIG, SIGKILL) != 0 ||
        fcntl(Alive_Fd, F_SETFL, flags | O_ASYNC) != 0)
        Fail(Exit_Descriptors, "the liveness pipe (descriptor 6)", strerror(errno));
    return Liveness{info.st_dev, info.st_ino};
}

// True once the referee is gone: the pipe is no longer the one the host was given, or it has
// ended (no writer is left). It is polled, never read, so that no descriptor a pilot put there
// can make the host wait; a byte in it means nothing (the referee writes none).
bool Referee_Gone(const Liveness& alive) {
    struct stat info {};
    if (fstat(Alive_Fd, &info) != 0 || info.st_dev != alive.device || info.st_ino != alive.inode)
        return true;
    pollfd pipe_end{Alive_Fd, POLLIN, 0};
    const int n = poll(&pipe_end, 1, 0);
    if (n < 0) return errno != EINTR;
    return n > 0 && (pipe_end.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Every descriptor above `kept` (the liveness pipe, or the flights page) is closed: the host
// inherits nothing else.
void Close_Inherited(int kept) {
    if (close_range(static_cast<unsigned>(kept) + 1, ~0u, 0) == 0) return;
    const long most = sysconf(_SC_OPEN_MAX);
    for (long fd = kept + 1; fd < (most > 0 ? most : 1024); ++fd) close(static_cast<int>(fd));
}

// The drawing callbacks the host hands a pilot. The batch runner draws nothing: they keep
// what a Tick draws in the reply page's drawing half when the referee asked for the pilot's
// drawing (Record_Drawing), up to its capacity, and ignore every other call.
struct Drawing_State {
    Drawing_Page* page = nullptr;  // set by Record_Drawing
    bool in_tick = false;
};
Drawing_State drawing;

// A flag as the pilot passed it: any non-zero byte counts as set.
std::uint8_t Flag_Byte(const bool& flag) {
    unsigned char byte = 0;
    std::memcpy(&byte, &flag, 1);
    return byte != 0 ? 1 : 0;
}

void Record_Text(float x, float y, float scale, bool screen_space, std::uint32_t colour,
                 const char* text) {
    if (!drawing.page || !drawing.in_tick || drawing.page->texts >= Drawing_Text_Capacity) return;
    Drawing_Text& out = drawing.page->text[drawing.page->texts];
    out.x = x;
    out.y = y;
    out.scale = scale;
    out.colour = colour;
    out.screen_space = Flag_Byte(screen_space);
    const std::size_t n = text ? strnlen(text, Drawing_Text_Bytes - 1) : 0;
    if (n > 0) std::memcpy(out.text, text, n);
    out.text[n] = '\0';
    ++drawing.page->texts;
}

void Record_Line(float x1, float y1, float x2, float y2, bool screen_space, std::uint32_t colour) {
    if (!drawing.page || !drawing.in_tick || drawing.page->lines >= Drawing_Line_Capacity) return;
    Drawing_Line& out = drawing.page->line[drawing.page->lines];
    out.x1 = x1;
    out.y1 = y1;
    out.x2 = x2;
    out.y2 = y2;
    out.colour = colour;
    out.screen_space = Flag_Byte(screen_space);
    ++drawing.page->lines;
}

struct Pilot {
    Quarn_AI::Get_AI_Name_Function Get_AI_Name = nullptr;
    Quarn_AI::Tick_Function Tick = nullptr;
    Quarn_AI::Set_Callback_Functions_Function Set_Callback_Functions = nullptr;
    Quarn_AI::Init_Function Init = nullptr;
    Quarn_AI::Cleanup_Function Cleanup = nullptr;
    Exceptions_Function Exceptions = nullptr;  // optional
    bool usable = false;
};

void Copy_Text(char* out, std::size_t capacity, const char* text, std::size_t most) {
    const std::size_t length = text ? strnlen(text, most < capacity ? most : capacity - 1) : 0;
    if (length > 0) std::memcpy(out, text, length);
    out[length] = '\0';
}

void Load(const std::string& file, Pilot* pilot, Reply_Page* reply) {
    const std::string path = "./" + file;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        reply->status = static_cast<std::uint32_t>(Load_Status::Not_Loadable);
        Copy_Text(reply->text, Text_Capacity, dlerror(), Text_Capacity - 1);
        return;
    }
    const char* const names[] = {"Get_AI_Name", "Tick", "Set_Callback_Functions", "Init",
                                 "Cleanup"};
    void* found[5] = {};
    for (int i = 0; i < 5; ++i) {
        found[i] = dlsym(library, names[i]);
        if (!found[i]) {
            reply->status = static_cast<std::uint32_t>(Load_Status::Missing_Export);
            Copy_Text(reply->text, Text_Capacity, names[i], Text_Capacity - 1);
            return;
        }
    }
    pilot->Get_AI_Name = reinterpret_cast<Quarn_AI::Get_AI_Name_Function>(found[0]);
    pilot->Tick = reinterpret_cast<Quarn_AI::Tick_Function>(found[1]);
    pilot->Set_Callback_Functions =
        reinterpret_cast<Quarn_AI::Set_Callback_Functions_Function>(found[2]);
    pilot->Init = reinterpret_cast<Quarn_AI::Init_Function>(found[3]);
    pilot->Cleanup = reinterpret_cast<Quarn_AI::Cleanup_Function>(found[4]);
    pilot->Exceptions = reinterpret_cast<Exceptions_Function>(dlsym(library, Exceptions_Export));
    pilot->usable = true;
    reply->status = static_cast<std::uint32_t>(Load_Status::Usable);
    reply->text[0] = '\0';
}

void Tick(const Request_Page& request, const Pilot& pilot, Reply_Page* reply) {
    // The arguments are copied once; the pilot sees only the copy.
    Tick_Arguments a;
    std::memcpy(&a, &request.tick, sizeof a);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    bool thrust = false;
    bool rotate_left = false;
    bool rotate_right = false;
    if (drawing.page) {
        drawing.page->lines = 0;
        drawing.page->texts = 0;
    }
    drawing.in_tick = true;
    pilot.Tick(a.seconds, a.x, a.y, a.vx, a.vy, a.angle, a.goal_x, a.goal_y, a.sensors, a.fuel,
               &thrust, &rotate_left, &rotate_right);
    drawing.in_tick = false;
    reply->thrust = Flag_Byte(thrust);
    reply->rotate_left = Flag_Byte(rotate_left);
    reply->rotate_right = Flag_Byte(rotate_right);
}

// Performs one request. The request kind was read once by the caller.
void Perform(Request kind, const std::string& file, const Request_Page& request, Pilot* pilot,
             Reply_Page* reply) {
    if (kind == Request::Load) {
        if (pilot->usable) Fail(Exit_Bad_Request, "a second Load");
        Load(file, pilot, reply);
        return;
    }
    if (kind == Request::Quit) return;
    if (!pilot->usable) Fail(Exit_Bad_Request, "a pilot call before a usable Load");
    switch (kind) {
        case Request::Focus:
            pilot->Get_AI_Name();
            pilot->Set_Callback_Functions(Record_Text, Record_Line);
            break;
        case Request::Record_Drawing:
            drawing.page =
                reinterpret_cast<Drawing_Page*>(reinterpret_cast<char*>(reply) + Drawing_Offset);
            pilot->Set_Callback_Functions(Record_Text, Record_Line);
            break;
        case Request::Unfocus:
            pilot->Set_Callback_Functions(nullptr, nullptr);
            break;
        case Request::Init:
            pilot->Init();
            break;
        case Request::Tick:
            Tick(request, *pilot, reply);
            break;
        case Request::Name:
            Copy_Text(reply->text, Text_Capacity, pilot->Get_AI_Name(), Name_Bytes);
            break;
        case Request::Cleanup: {
            float score = 0;
            std::memcpy(&score, &request.score, sizeof score);
            pilot->Cleanup(score);
            break;
        }
        default:
            Fail(Exit_Bad_Request, "an unknown request");
    }
}

}  // namespace

const char* Parse_Host_Options(int argc, const char* const* argv, Host_Options* options) {
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--no-seccomp") {
            options->filter = false;
            continue;
        }
        if (option == "--flights") {
            options->flights = true;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        std::uint64_t number = 0;
        if (option == "--memory-mb") {
            if (!Parse_Number(value, std::uint64_t{1} << 40, &number) || number == 0)
                return "--memory-mb needs a number of MiB above 0";
            options->limits.memory_mb = number;
        } else if (option == "--threads") {
            if (!Parse_Number(value, 1u << 20, &number)) return "--threads needs a number";
            options->limits.threads = static_cast<std::uint32_t>(number);
        } else if (option == "--cpu-seconds") {
            if (!Parse_Number(value, std::uint64_t{1} << 40, &number))
                return "--cpu-seconds needs a number of seconds";
            options->limits.cpu_seconds = number;
        } else if (option == "--spin-us") {
            if (!Parse_Number(value, 10000000, &number))
                return "--spin-us needs a number of microseconds up to 10000000";
            options->spin_ns = number * 1000;
        } else {
            return "unknown option (usage: quarn_pilot_host [--memory-mb N] [--threads N] "
                   "[--cpu-seconds N] [--no-seccomp] [--spin-us N] [--flights] FILE_NAME)";
        }
        ++i;
    }
    if (i + 1 != argc) return "usage: quarn_pilot_host [options] FILE_NAME";
    const std::string file = argv[i];
    if (file.empty() || file.size() > 255 || file == "." || file == ".." ||
        file.find('/') != std::string::npos)
        return "FILE_NAME must be a file name without a folder";
    options->file = file;
    return nullptr;
}

namespace {

// One flight: limits, filter, ready, then the pilot's requests until Cleanup or Quit ends the
// process. `parent` is the process this one dies with; `last` the request sequence number
// already seen; `number` what the ready word says.
[[noreturn]] void Serve_Flight(const Host_Options& options, const Pages& pages,
                               const Liveness& alive, pid_t parent, std::uint32_t last,
                               std::uint32_t number) {
    Limits limits = options.limits;
    // A flight's process shares its user's process count with the host's first process, which
    // it did not have to without --flights: one more, so a pilot may start as many threads.
    if (options.flights && limits.threads > 0) ++limits.threads;
    if (const char* failed = Apply_Limits(limits)) Fail(Exit_Limits, "cannot set a limit", failed);
    Reply_Page* reply = pages.reply;
    // What an earlier flight's process left in the reply page says nothing of this one.
    reply->forbidden_syscall.store(0, std::memory_order_relaxed);
    reply->python_exceptions.store(0, std::memory_order_relaxed);
    if (options.filter) {
        if (const char* failed = Install_Filter(reply))
            Fail(Exit_Filter, "cannot install the system-call filter", failed);
    }
    reply->ready.store(number, std::memory_order_seq_cst);

    const Request_Page& request = *pages.request;
    Pilot pilot;
    for (;;) {
        std::uint64_t spin_ns = __atomic_load_n(&request.spin_ns, __ATOMIC_RELAXED);
        if (spin_ns == 0) spin_ns = options.spin_ns;
        if (!Wait_For_Change(request.request_seq, last, spin_ns, Slice_Ns, reply->host_sleeping)) {
            // A slice without a request: the referee may be gone. A sandbox's init outlives
            // it, so the parent alone does not tell; the liveness pipe does.
            if (getppid() != parent || Referee_Gone(alive))
                Fail(Exit_Orphaned, "the referee is gone");
            continue;
        }
        const std::uint32_t seq = request.request_seq.load(std::memory_order_acquire);
        last = seq;
        const auto kind = static_cast<Request>(__atomic_load_n(&request.request, __ATOMIC_RELAXED));
        // An exception that leaves the pilot's call is answered as such; the referee then
        // ends the flight (the pilot's state after a throw is its own business).
        if (kind != Request::Load)
            reply->status = static_cast<std::uint32_t>(Call_Status::Returned);
        try {
            Perform(kind, options.file, request, &pilot, reply);
            if (pilot.Exceptions && kind != Request::Load && kind != Request::Quit)
                reply->python_exceptions.store(pilot.Exceptions(), std::memory_order_relaxed);
        } catch (const std::exception& e) {
            reply->status = static_cast<std::uint32_t>(Call_Status::Threw);
            Copy_Text(reply->text, Text_Capacity, e.what(), Text_Capacity - 1);
        } catch (...) {
            reply->status = static_cast<std::uint32_t>(Call_Status::Threw);
            reply->text[0] = '\0';
        }
        // The referee charges the call from this process's CPU clock, which another process
        // sees only as of each thread's last pass through the scheduler. Reading this thread's
        // own clock brings its share up to date (without giving up the processor), so the
        // call's time is read as it is now, not as of the last tick.
        timespec own{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own);
        Publish(reply->reply_seq, seq, request.referee_sleeping);
        if (kind == Request::Cleanup || kind == Request::Quit) End(0);
    }
}

Flights_Page* Map_Flights_Page() {
    Check_Descriptor(Flights_Fd, O_RDWR, "the flights page (descriptor 7)");
    void* page = mmap(nullptr, Page_Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, Flights_Fd, 0);
    if (page == MAP_FAILED) Fail(Exit_Channel, "cannot map the flights page", strerror(errno));
    close(Flights_Fd);
    return static_cast<Flights_Page*>(page);
}

// --flights: this process runs no pilot code. It forks each flight's process, waits for it to
// end, says how in the flights page, and waits for the referee's next request: Next_Flight or
// Quit. A flight's process is a copy of this one as it was before any pilot was loaded, so
// every flight starts from the same state, as a freshly started host would.
[[noreturn]] void Serve_Flights(const Host_Options& options, const Pages& pages,
                                const Liveness& alive, pid_t parent) {
    Flights_Page* flights = Map_Flights_Page();
    if (options.filter) Prepare_Filter();
    const Request_Page& request = *pages.request;
    Reply_Page* reply = pages.reply;
    const pid_t self = getpid();
    std::uint32_t last = 0;
    for (std::uint32_t number = 1;; ++number) {
        // A flight's output starts its log (the referee empties the log before it asks).
        lseek(STDOUT_FILENO, 0, SEEK_SET);
        lseek(STDERR_FILENO, 0, SEEK_SET);
        std::fflush(nullptr);
        const pid_t flight = fork();
        if (flight < 0) Fail(Exit_Limits, "cannot start a flight's process", strerror(errno));
        if (flight == 0) {
            // Nothing of the flights page is left to the pilot; it dies with this process.
            munmap(flights, Page_Bytes);
            if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0)
                Fail(Exit_Limits, "PR_SET_PDEATHSIG");
            if (getppid() != self) _exit(Exit_Orphaned);
            Serve_Flight(options, pages, alive, self, last, number);
        }
        flights->started.store(number, std::memory_order_seq_cst);
        int status = 0;
        while (waitpid(flight, &status, 0) < 0 && errno == EINTR) {}
        // The referee asks for nothing more until it sees this flight ended: the requests up
        // to here were the flight's.
        last = request.request_seq.load(std::memory_order_acquire);
        flights->wait_status.store(status, std::memory_order_relaxed);
        flights->ended.store(number, std::memory_order_seq_cst);
        for (;;) {
            if (!Wait_For_Change(request.request_seq, last, 0, Slice_Ns, reply->host_sleeping)) {
                if (getppid() != parent || Referee_Gone(alive))
                    Fail(Exit_Orphaned, "the referee is gone");
                continue;
            }
            last = request.request_seq.load(std::memory_order_acquire);
            const auto kind =
                static_cast<Request>(__atomic_load_n(&request.request, __ATOMIC_RELAXED));
            if (kind == Request::Quit) {
                Publish(reply->reply_seq, last, request.referee_sleeping);
                End(0);
            }
            if (kind != Request::Next_Flight) Fail(Exit_Bad_Request, "an unknown request");
            break;
        }
    }
}

}  // namespace

int Run_Host(const Host_Options& options) {
    // Gone with the parent, when it is the referee (unsandboxed); a parent gone before this is
    // seen here.
    const pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) Fail(Exit_Limits, "PR_SET_PDEATHSIG");
    if (getppid() != parent) Fail(Exit_Orphaned, "the referee is gone");

    Close_Inherited(options.flights ? Flights_Fd : Alive_Fd);
    const Pages pages = Map_Pages();
    const Liveness alive = Check_Liveness_Pipe();
    if (Referee_Gone(alive)) Fail(Exit_Orphaned, "the referee is gone");
    if (options.flights) Serve_Flights(options, pages, alive, parent);
    Serve_Flight(options, pages, alive, parent, 0, 1);
}

}  // namespace Pilot_Host
