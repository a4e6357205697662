// The narrow channel between the referee (the batch runner's trusted flight process) and one
// pilot host. Two pages of shared memory, each written by one side only:
//
//   Request_Page  written by the referee; the host maps it read-only (it gets a read-only
//                 descriptor), so a pilot cannot change what it is asked or told.
//   Reply_Page    written by the host; the referee reads it as untrusted input: every value
//                 is checked or clamped before it is used, and nothing in it can touch a
//                 score, a lander state or an output's numbers.
//
// One call at a time: the referee writes the request's fields, then stores request_seq + 1;
// the host answers by writing the reply's fields and storing reply_seq = request_seq. Each side
// spins for a bounded time before it sleeps on the other's sequence word (a futex shared
// between the processes), and says in its own page that it sleeps, so that the other wakes it
// only then.
//
// The host is started with the request page on descriptor Request_Fd (read-only) and the reply
// page on Reply_Fd (read-write); each is a memfd of at least Page_Bytes bytes holding its page
// at offset 0. Started with --flights it also gets the flights page on Flights_Fd (read-write):
// it then flies each flight in a process of its own, forked from it before any pilot code ran,
// and says there how each one ended (Flights_Page). On Alive_Fd it gets the read end of a pipe
// whose only write end the referee keeps and never writes to: the pipe reads as ended once the
// referee is gone, however it went and whatever became of the processes between the two (a
// sandbox's own init stays alive).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Pilot_Host {

constexpr std::uint32_t Channel_Magic = 0x51504831u;  // "QPH1": both sides of one build
constexpr std::size_t Page_Bytes = 8192;

// Descriptors a host is started with.
constexpr int Request_Fd = 3;  // the request page, read-only
constexpr int Reply_Fd = 4;    // the reply page, read-write
constexpr int Pilot_Fd = 5;    // the pilot library, opened read-only (unsandboxed: also by path)
constexpr int Alive_Fd = 6;    // the read end of the referee's liveness pipe
constexpr int Flights_Fd = 7;  // the flights page (--flights only), read-write

// The optional export through which a pilot (the Python bridge) tells how many exceptions its
// code raised in the current flight: uint32_t Quarn_Python_Exceptions(void). The host calls it
// after every request and stores the answer in reply.python_exceptions.
constexpr char Exceptions_Export[] = "Quarn_Python_Exceptions";
using Exceptions_Function = std::uint32_t (*)();

// How a host ends, as its wait status shows it.
//   exit 0             after Cleanup or Quit, as asked (stdio flushed, then _exit: a pilot's
//                      atexit handlers and static destructors do not run)
//   killed by SIGSYS   the pilot made a system call the filter refuses; reply.forbidden_syscall
//                      holds its number + 1 and the log a line naming it (0 there: a call of
//                      another architecture's numbering, or a SIGSYS the pilot raised itself)
//   exit Exit_*        below: the host could not start (these come before `ready`, so before
//                      any pilot code ran), it was sent a request it does not know, or
//                      (Exit_Orphaned) its referee was gone
//   killed by SIGKILL  its liveness pipe ended (the host asked for that signal then): the
//                      referee is gone, or let go of the host
//   killed by SIGXCPU  the host used its --cpu-seconds of CPU time (SIGKILL 10 s of CPU time
//                      later, should it catch that): its own backstop for a referee gone
//   anything else      the pilot's own doing (its exit status, a signal, the memory limit)
// With --flights each flight's process ends in these ways (its status in the flights page), and
// the host's first process ends with exit 0 when asked to Quit between flights, or as above when
// it cannot start or its referee is gone.
constexpr int Exit_Usage = 100;        // a bad command line
constexpr int Exit_Descriptors = 101;  // descriptor 3, 4 or 6 missing, of the wrong mode, size
                                       // or kind
constexpr int Exit_Channel = 102;      // a page could not be mapped, or a wrong Channel_Magic
constexpr int Exit_Limits = 103;       // a resource limit or prctl refused
constexpr int Exit_Filter = 104;       // the system-call filter could not be installed
constexpr int Exit_Orphaned = 105;     // the referee was gone (at start, or while waiting: its
                                       // liveness pipe ended or the host's parent changed)
constexpr int Exit_Bad_Request = 106;  // an unknown request, or one out of order

enum class Request : std::uint32_t {
    None = 0,
    Load,     // load the pilot library and look its five exports up (status: Load_Status)
    Focus,    // the focus moves to this pilot: Get_AI_Name (for the label), then
              // Set_Callback_Functions with the host's drawing callbacks
    Unfocus,  // Set_Callback_Functions(nullptr, nullptr)
    Init,
    Tick,            // the Tick arguments in `tick`; the reply holds the three flags (and, once
                     // Record_Drawing was asked, the Tick's drawing in the Drawing_Page)
    Name,            // Get_AI_Name; the reply holds the text
    Cleanup,         // Cleanup(score); the host then ends by itself
    Quit,            // end without another pilot call
    Record_Drawing,  // Set_Callback_Functions with the host's drawing callbacks, which from
                     // now on keep what each Tick draws
    Next_Flight,     // (--flights, between flights) start the next flight's process; its
                     // ready word then holds the flight's number
};

// How a call other than Load went (reply.status).
enum class Call_Status : std::uint32_t {
    Returned = 0,
    Threw,  // an exception left the pilot's call; reply.text holds what it said, if anything
};

// How a Load went (reply.status).
enum class Load_Status : std::uint32_t {
    Usable = 0,
    Not_Loadable,    // the system's loader refused it; reply.text holds its message
    Missing_Export,  // reply.text holds the first export missing, in lookup order
};

// Exactly the arguments the contest passes to Tick.
struct Tick_Arguments {
    float seconds = 0, x = 0, y = 0, vx = 0, vy = 0, angle = 0, goal_x = 0, goal_y = 0;
    float sensors[8] = {};
    float fuel = 0;
};

constexpr std::size_t Text_Capacity = 1024;

struct alignas(64) Request_Page {
    std::uint32_t magic = Channel_Magic;
    std::atomic<std::uint32_t> request_seq{0};  // the host sleeps on this word
    std::atomic<std::uint32_t> referee_sleeping{0};
    std::uint32_t request = 0;  // a Request
    Tick_Arguments tick;
    float score = 0;            // Cleanup's argument
    std::uint64_t spin_ns = 0;  // how long the host may spin for the next request
};

struct alignas(64) Reply_Page {
    std::atomic<std::uint32_t> reply_seq{0};  // the referee sleeps on this word
    std::atomic<std::uint32_t> host_sleeping{0};
    std::uint32_t status = 0;  // Load: a Load_Status
    std::uint8_t thrust = 0, rotate_left = 0, rotate_right = 0;
    char text[Text_Capacity] = {};  // Name: the name; Load: the detail (not always terminated)
    // Side data, untrusted and only ever shown, capped, in messages.
    // Once the host is up and sandboxed: 1, or with --flights the number of the flight whose
    // process is.
    std::atomic<std::uint32_t> ready{0};
    std::atomic<std::uint32_t> forbidden_syscall{0};  // number + 1 of a refused system call
    // What the pilot's Exceptions_Export said after the last request (0 without one): the
    // exceptions its Python code raised in this flight so far. Display only, and clamped.
    std::atomic<std::uint32_t> python_exceptions{0};
};

// The drawing of one Tick, in the second half of the reply page (at Drawing_Offset), written
// by the host's drawing callbacks while a Tick runs once Record_Drawing was asked. The counts
// say how many records were kept (at most the capacities; a call beyond them is dropped); texts
// are cut to Drawing_Text_Bytes - 1 bytes and zero-terminated. The referee copies the counts
// once, clamps them, and checks every record it reads: this half is the pilot's to scribble on.
constexpr std::size_t Drawing_Offset = Page_Bytes / 2;
constexpr std::uint32_t Drawing_Line_Capacity = 64;
constexpr std::uint32_t Drawing_Text_Capacity = 8;
constexpr std::size_t Drawing_Text_Bytes = 64;

struct Drawing_Line {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint32_t colour = 0;
    std::uint8_t screen_space = 0;
};
struct Drawing_Text {
    float x = 0, y = 0, scale = 0;
    std::uint32_t colour = 0;
    std::uint8_t screen_space = 0;
    char text[Drawing_Text_Bytes] = {};
};
struct Drawing_Page {
    std::uint32_t lines = 0;
    std::uint32_t texts = 0;
    Drawing_Line line[Drawing_Line_Capacity];
    Drawing_Text text[Drawing_Text_Capacity];
};

// Written by a --flights host's own first process only, never by a flight's (which unmaps it
// before any pilot code runs): the number of the flight whose process was started last, and
// of the last one that ended with its wait status. The referee reads it to learn how a
// flight's process ended, as a parent learns it from waitpid.
struct alignas(64) Flights_Page {
    std::atomic<std::uint32_t> started{0};
    std::atomic<std::uint32_t> ended{0};
    std::atomic<std::int32_t> wait_status{0};  // of flight `ended`, as waitpid gives it
};

static_assert(sizeof(Flights_Page) <= Page_Bytes, "flights page too large");
static_assert(sizeof(Request_Page) <= Page_Bytes, "request page too large");
static_assert(sizeof(Reply_Page) <= Drawing_Offset, "reply page too large");
static_assert(Drawing_Offset + sizeof(Drawing_Page) <= Page_Bytes, "drawing page too large");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "futex words must be lock-free");

// Stores `value` into `word` and wakes a process sleeping on it when `sleeping` says one does.
void Publish(std::atomic<std::uint32_t>& word, std::uint32_t value,
             const std::atomic<std::uint32_t>& sleeping);

// Waits until `word` no longer holds `old`: spins for up to `spin_ns`, then says so in
// `sleeping` and sleeps on the word, waking at least every `slice_ns` (0: never) to return.
// True when the word changed, false when a slice passed without a change (the caller checks
// its limits and waits again).
bool Wait_For_Change(const std::atomic<std::uint32_t>& word, std::uint32_t old,
                     std::uint64_t spin_ns, std::uint64_t slice_ns,
                     std::atomic<std::uint32_t>& sleeping);

}  // namespace Pilot_Host
