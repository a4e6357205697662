// Child processes of the batch runner: forking a piece of work into a process of its own,
// memory shared with it, waiting for children to end (with a time limit) and saying how they
// ended. The runner is single-threaded, so forking it is safe; a child starts with a copy of
// the parent's memory (the contest already set up) and ends with _exit, so nothing of the
// parent (its buffered output, its static objects) is written or torn down twice.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace Batch {

// Anonymous memory shared with every child forked after Create; unmapped by the destructor.
class Shared_Memory {
public:
    Shared_Memory() = default;
    Shared_Memory(const Shared_Memory&) = delete;
    Shared_Memory& operator=(const Shared_Memory&) = delete;
    ~Shared_Memory();
    // `bytes` zero-filled bytes; false when the system refuses.
    bool Create(std::size_t bytes);
    void* Data() const { return data_; }

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

// How a child ended.
struct Child_End {
    bool exited = false;           // by _exit / exit; otherwise by a signal
    int status = 0;                // exit status
    int signal = 0;                // the signal that ended it
    std::string Describe() const;  // "exited with status 3", "killed by signal 11 (SIGSEGV)"
};

// Blocks SIGCHLD in this process so that Wait_For_Children can sleep until a child ends
// (Start_Child does it first).
void Prepare_For_Children();

// Flushes every output stream, then forks. The child gets the default signal dispositions,
// an empty signal mask, its standard output on standard error (a pilot's printing never mixes
// into the runner's results) and ends with _exit(work()). Returns the child's id, -1 when the
// fork failed.
pid_t Start_Child(const std::function<int()>& work);

// Sleeps until a child ends or `seconds` pass.
void Wait_For_Children(double seconds);
// Reaps one child that has ended; false when none has.
bool Reap_Child(pid_t* pid, Child_End* end);
// Ends a child at once (SIGKILL to its id, never to a group).
void Kill_Child(pid_t pid);

// Writes or reads exactly `size` bytes through a pipe between processes (EINTR retried).
// False when the descriptor failed or ended first.
bool Write_All(int fd, const void* data, std::size_t size);
bool Read_All(int fd, void* data, std::size_t size);

// The monotonic clock in nanoseconds and seconds.
long long Monotonic_Nanoseconds();
double Monotonic_Seconds();

}  // namespace Batch
