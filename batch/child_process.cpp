/*
 * Forks work into child processes, waits for them to end and reaps them, with the shared memory,
 * exact-size reads and writes and monotonic clock that go with it. SIGCHLD ties the steps
 * together: Start_Child blocks it before forking, Wait_For_Children sleeps on it with a time
 * limit, and Reap_Child then collects without blocking. Several endings can merge into one pending
 * SIGCHLD, so after a wake-up Reap_Child has to be called until it returns false.
 */
#include "batch/child_process.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Batch {

Shared_Memory::~Shared_Memory() {
    if (data_) munmap(data_, bytes_);
}

bool Shared_Memory::Create(std::size_t bytes) {
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return false;
    // The old mapping goes only once the new one exists, so a refused Create leaves the object as
    // it was.
    if (data_) munmap(data_, bytes_);
    data_ = data;
    bytes_ = bytes;
    return true;
}

std::string Child_End::Describe() const {
    if (exited) return "exited with status " + std::to_string(status);
    const char* name = sigabbrev_np(signal);
    return "killed by signal " + std::to_string(signal) +
           (name ? std::string(" (SIG") + name + ")" : "");
}

void Prepare_For_Children() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

pid_t Start_Child(const std::function<int()>& work) {
    // Blocked before the child can end, so that its SIGCHLD waits for Wait_For_Children.
    Prepare_For_Children();
    // Whatever is still buffered here would be copied by the fork and written a second time by the
    // child's own flush before _exit.
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;

    // A child outlives no runner: killed with it, even when the runner was killed first.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died between the fork and the prctl sends no death signal any more; the
    // changed parent id shows that case.
    if (getppid() != parent) _exit(1);

    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const int status = work();
    std::fflush(nullptr);
    _exit(status);
}

void Wait_For_Children(double seconds) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    if (seconds < 0) seconds = 0;
    timespec limit;
    limit.tv_sec = static_cast<time_t>(seconds);
    limit.tv_nsec = static_cast<long>((seconds - static_cast<double>(limit.tv_sec)) * 1e9);
    // Returns on SIGCHLD (pending ones count: a child that ended before the call wakes it at
    // once), on the time limit or on another signal.
    sigtimedwait(&set, nullptr, &limit);
}

bool Reap_Child(pid_t* pid, Child_End* end) {
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(-1, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    // Zero means that children exist but none has ended, negative that the call failed, as when no
    // child is left (ECHILD); both count as nothing reaped.
    if (ended <= 0) return false;
    *pid = ended;
    *end = Child_End{};
    if (WIFEXITED(status)) {
        end->exited = true;
        end->status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end->signal = WTERMSIG(status);
    }
    return true;
}

void Kill_Child(pid_t pid) {
    if (pid > 0) kill(pid, SIGKILL);
}

bool Write_All(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Read_All(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the stream. `data` may by then hold the first part of the bytes, so
        // its contents are incomplete after false.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

long long Monotonic_Nanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double Monotonic_Seconds() { return static_cast<double>(Monotonic_Nanoseconds()) * 1e-9; }

}  // namespace Batch
