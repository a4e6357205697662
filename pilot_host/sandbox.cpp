#include "pilot_host/sandbox.h"

#include <asm/ioctls.h>
#include <fcntl.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The system calls a pilot may make (x86-64 numbering; calls of another numbering end the
// process at once, killed by SIGSYS):
//
//   memory      brk mmap munmap mprotect madvise mremap msync mincore membarrier memfd_create
//               get_mempolicy
//   clocks      clock_gettime clock_getres clock_nanosleep nanosleep gettimeofday time times
//               getrusage, timers that signal the process itself (timer_*, setitimer,
//               getitimer, alarm)
//   threads     clone with CLONE_THREAD and no namespace flag (clone3 answers ENOSYS, so the C
//               library falls back to clone), futex futex_waitv set_robust_list
//               get_robust_list rseq set_tid_address sched_yield sched_getaffinity
//               sched_getparam sched_getscheduler sched_get_priority_min/max getcpu getpriority
//   identity    getpid gettid getppid getuid geteuid getgid getegid getresuid getresgid
//               getgroups getpgrp getpgid getsid uname sysinfo getrandom
//   signals     rt_sigaction rt_sigprocmask rt_sigreturn rt_sigpending rt_sigsuspend
//               rt_sigtimedwait sigaltstack pause restart_syscall; kill and tgkill only with
//               its own process id
//   descriptors read write pread64 pwrite64 readv writev preadv(2) pwritev(2) lseek close
//               close_range dup dup2 dup3 fcntl flock fsync fdatasync fadvise64 pipe pipe2
//               eventfd2 poll ppoll select pselect6 epoll_*; ioctl only TCGETS TIOCGWINSZ
//               TIOCGPGRP FIONREAD FIONBIO FIOCLEX FIONCLEX
//   files       open/openat to read (no O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_TMPFILE), fstat
//               stat lstat newfstatat statx fstatfs statfs access faccessat faccessat2
//               readlink readlinkat getdents64 getcwd chdir fchdir umask
//   process     exit exit_group arch_prctl; prctl PR_SET_NAME PR_GET_NAME PR_GET_DUMPABLE
//               PR_SET_VMA PR_GET_NO_NEW_PRIVS PR_GET_SECCOMP PR_CAPBSET_READ
//               PR_GET_TIMERSLACK PR_GET_PDEATHSIG; getrlimit, prlimit64 on itself to read
//
// Answered with an error, the process going on (what a library tries and copes without):
//   EROFS   open/openat for writing, creat, mkdir, mkdirat (as a read-only filesystem answers;
//           Python's bytecode cache, for one, then stays unwritten)
//   EACCES  socket(AF_UNIX, ...) (the C library's user lookups try a name-service daemon)
//   ENOSYS  clone3, openat2 (their flags lie in memory a filter cannot read)
//
// Everything else (execve, fork and every other clone, socket of any other family, connect,
// ptrace, kill of another process, process_vm_*, mount, unshare, setns, bpf, perf_event_open,
// keyctl, io_uring_*, userfaultfd, unlink, rename, setrlimit, seccomp, ...) is trapped: the
// SIGSYS handler stores the call's number + 1 into reply.forbidden_syscall, writes one line
// naming it on stderr and ends the process with SIGSYS.

namespace Pilot_Host {

namespace {

// Names of the calls by number, filled before the filter goes in: the handler cannot ask
// libseccomp (it allocates).
constexpr int Named_Calls = 512;
constexpr int Code_Seccomp = 1;  // si_code of a SIGSYS from the filter (SYS_SECCOMP)
constexpr std::size_t Name_Bytes = 24;
char call_names[Named_Calls][Name_Bytes];

Reply_Page* reporting_to = nullptr;

bool names_filled = false;
void Fill_Names() {
    if (names_filled) return;
    names_filled = true;
    for (int nr = 0; nr < Named_Calls; ++nr) {
        char* name = seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, nr);
        if (!name) continue;
        std::strncpy(call_names[nr], name, Name_Bytes - 1);
        std::free(name);
    }
}

// Appends `text` / `value` to a line being built in a fixed buffer (async-signal-safe).
void Append(char* line, std::size_t& used, std::size_t capacity, const char* text) {
    while (*text && used + 1 < capacity) line[used++] = *text++;
}

void Append_Number(char* line, std::size_t& used, std::size_t capacity, long value) {
    char digits[24];
    int count = 0;
    bool negative = value < 0;
    unsigned long rest =
        negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0 && count < 23);
    if (negative && used + 1 < capacity) line[used++] = '-';
    while (count > 0 && used + 1 < capacity) line[used++] = digits[--count];
}

void On_Forbidden_Call(int, siginfo_t* info, void*) {
    const int saved_errno = errno;
    const bool from_filter = info->si_code == Code_Seccomp;
    const int nr = info->si_syscall;
    char line[128];
    std::size_t used = 0;
    if (from_filter) {
        if (reporting_to) {
            reporting_to->forbidden_syscall.store(static_cast<std::uint32_t>(nr) + 1u,
                                                  std::memory_order_seq_cst);
        }
        Append(line, used, sizeof line, "quarn_pilot_host: forbidden system call ");
        if (nr >= 0 && nr < Named_Calls && call_names[nr][0]) {
            Append(line, used, sizeof line, call_names[nr]);
            Append(line, used, sizeof line, " (");
            Append_Number(line, used, sizeof line, nr);
            Append(line, used, sizeof line, ")");
        } else {
            Append_Number(line, used, sizeof line, nr);
        }
    } else {
        Append(line, used, sizeof line, "quarn_pilot_host: SIGSYS not from the filter");
    }
    line[used++] = '\n';
    if (write(STDERR_FILENO, line, used) < 0) {
        // Nothing to do: the process ends below either way.
    }
    // The default action (end the process with SIGSYS): reset, queue, unblock.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(SIGSYS, &plain, nullptr);
    raise(SIGSYS);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, SIGSYS);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    errno = saved_errno;
    _exit(128 + SIGSYS);  // not reached
}

// One comparison of argument `arg` (SCMP_A0... spelled so that C++ sees every field).
scmp_arg_cmp Arg(unsigned arg, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
    return scmp_arg_cmp{arg, op, a, b};
}

struct Filter_Builder {
    scmp_filter_ctx ctx;
    const char* failed = nullptr;

    void Rule(std::uint32_t action, int nr, const char* what, unsigned count = 0,
              const scmp_arg_cmp* args = nullptr) {
        if (failed) return;
        if (seccomp_rule_add_array(ctx, action, nr, count, args) != 0) failed = what;
    }
    void Allow(int nr, const char* what) { Rule(SCMP_ACT_ALLOW, nr, what); }
    void Allow_If(int nr, const char* what, scmp_arg_cmp cmp) {
        Rule(SCMP_ACT_ALLOW, nr, what, 1, &cmp);
    }
    void Allow_If(int nr, const char* what, scmp_arg_cmp a, scmp_arg_cmp b) {
        const scmp_arg_cmp both[2] = {a, b};
        Rule(SCMP_ACT_ALLOW, nr, what, 2, both);
    }
};

#define QPH_ALLOW(b, name) (b).Allow(SCMP_SYS(name), #name)

void Allow_Plain_Calls(Filter_Builder& b) {
    // memory
    QPH_ALLOW(b, brk);
    QPH_ALLOW(b, mmap);
    QPH_ALLOW(b, munmap);
    QPH_ALLOW(b, mprotect);
    QPH_ALLOW(b, madvise);
    QPH_ALLOW(b, mremap);
    QPH_ALLOW(b, msync);
    QPH_ALLOW(b, mincore);
    QPH_ALLOW(b, membarrier);
    QPH_ALLOW(b, memfd_create);
    QPH_ALLOW(b, get_mempolicy);
    // clocks and timers
    QPH_ALLOW(b, clock_gettime);
    QPH_ALLOW(b, clock_getres);
    QPH_ALLOW(b, clock_nanosleep);
    QPH_ALLOW(b, nanosleep);
    QPH_ALLOW(b, gettimeofday);
    QPH_ALLOW(b, time);
    QPH_ALLOW(b, times);
    QPH_ALLOW(b, getrusage);
    QPH_ALLOW(b, timer_create);
    QPH_ALLOW(b, timer_settime);
    QPH_ALLOW(b, timer_gettime);
    QPH_ALLOW(b, timer_getoverrun);
    QPH_ALLOW(b, timer_delete);
    QPH_ALLOW(b, setitimer);
    QPH_ALLOW(b, getitimer);
    QPH_ALLOW(b, alarm);
    // threads and scheduling
    QPH_ALLOW(b, futex);
    QPH_ALLOW(b, futex_waitv);
    QPH_ALLOW(b, set_robust_list);
    QPH_ALLOW(b, get_robust_list);
    QPH_ALLOW(b, rseq);
    QPH_ALLOW(b, set_tid_address);
    QPH_ALLOW(b, sched_yield);
    QPH_ALLOW(b, sched_getaffinity);
    QPH_ALLOW(b, sched_getparam);
    QPH_ALLOW(b, sched_getscheduler);
    QPH_ALLOW(b, sched_get_priority_min);
    QPH_ALLOW(b, sched_get_priority_max);
    QPH_ALLOW(b, getcpu);
    QPH_ALLOW(b, getpriority);
    // identity
    QPH_ALLOW(b, getpid);
    QPH_ALLOW(b, gettid);
    QPH_ALLOW(b, getppid);
    QPH_ALLOW(b, getuid);
    QPH_ALLOW(b, geteuid);
    QPH_ALLOW(b, getgid);
    QPH_ALLOW(b, getegid);
    QPH_ALLOW(b, getresuid);
    QPH_ALLOW(b, getresgid);
    QPH_ALLOW(b, getgroups);
    QPH_ALLOW(b, getpgrp);
    QPH_ALLOW(b, getpgid);
    QPH_ALLOW(b, getsid);
    QPH_ALLOW(b, uname);
    QPH_ALLOW(b, sysinfo);
    QPH_ALLOW(b, getrandom);
    // signals
    QPH_ALLOW(b, rt_sigaction);
    QPH_ALLOW(b, rt_sigprocmask);
    QPH_ALLOW(b, rt_sigreturn);
    QPH_ALLOW(b, rt_sigpending);
    QPH_ALLOW(b, rt_sigsuspend);
    QPH_ALLOW(b, rt_sigtimedwait);
    QPH_ALLOW(b, sigaltstack);
    QPH_ALLOW(b, pause);
    QPH_ALLOW(b, restart_syscall);
    // descriptors
    QPH_ALLOW(b, read);
    QPH_ALLOW(b, write);
    QPH_ALLOW(b, pread64);
    QPH_ALLOW(b, pwrite64);
    QPH_ALLOW(b, readv);
    QPH_ALLOW(b, writev);
    QPH_ALLOW(b, preadv);
    QPH_ALLOW(b, pwritev);
    QPH_ALLOW(b, preadv2);
    QPH_ALLOW(b, pwritev2);
    QPH_ALLOW(b, lseek);
    QPH_ALLOW(b, close);
    QPH_ALLOW(b, close_range);
    QPH_ALLOW(b, dup);
    QPH_ALLOW(b, dup2);
    QPH_ALLOW(b, dup3);
    QPH_ALLOW(b, fcntl);
    QPH_ALLOW(b, flock);
    QPH_ALLOW(b, fsync);
    QPH_ALLOW(b, fdatasync);
    QPH_ALLOW(b, fadvise64);
    QPH_ALLOW(b, pipe);
    QPH_ALLOW(b, pipe2);
    QPH_ALLOW(b, eventfd2);
    QPH_ALLOW(b, poll);
    QPH_ALLOW(b, ppoll);
    QPH_ALLOW(b, select);
    QPH_ALLOW(b, pselect6);
    QPH_ALLOW(b, epoll_create);
    QPH_ALLOW(b, epoll_create1);
    QPH_ALLOW(b, epoll_ctl);
    QPH_ALLOW(b, epoll_wait);
    QPH_ALLOW(b, epoll_pwait);
    QPH_ALLOW(b, epoll_pwait2);
    // files, to read
    QPH_ALLOW(b, fstat);
    QPH_ALLOW(b, stat);
    QPH_ALLOW(b, lstat);
    QPH_ALLOW(b, newfstatat);
    QPH_ALLOW(b, statx);
    QPH_ALLOW(b, fstatfs);
    QPH_ALLOW(b, statfs);
    QPH_ALLOW(b, access);
    QPH_ALLOW(b, faccessat);
    QPH_ALLOW(b, faccessat2);
    QPH_ALLOW(b, readlink);
    QPH_ALLOW(b, readlinkat);
    QPH_ALLOW(b, getdents64);
    QPH_ALLOW(b, getcwd);
    QPH_ALLOW(b, chdir);
    QPH_ALLOW(b, fchdir);
    QPH_ALLOW(b, umask);
    // the process
    QPH_ALLOW(b, exit);
    QPH_ALLOW(b, exit_group);
    QPH_ALLOW(b, arch_prctl);
    QPH_ALLOW(b, getrlimit);
}

void Allow_Calls_With_Arguments(Filter_Builder& b) {
    // Threads only: a clone that makes no thread would be a new process.
    const scmp_datum_t clone_mask = CLONE_THREAD | CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS |
                                    CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
    b.Allow_If(SCMP_SYS(clone), "clone", Arg(0, SCMP_CMP_MASKED_EQ, clone_mask, CLONE_THREAD));

    // Signals to its own process only.
    const auto self = static_cast<scmp_datum_t>(getpid());
    b.Allow_If(SCMP_SYS(tgkill), "tgkill", Arg(0, SCMP_CMP_EQ, self));
    b.Allow_If(SCMP_SYS(kill), "kill", Arg(0, SCMP_CMP_EQ, self));

    // Reading its own limits (the C library's getrlimit is prlimit64(0, r, NULL, old)).
    b.Allow_If(SCMP_SYS(prlimit64), "prlimit64", Arg(0, SCMP_CMP_EQ, 0), Arg(2, SCMP_CMP_EQ, 0));

    // The kernel reads ioctl's request as 32 bits: compare those only.
    for (const int request :
         {TCGETS, TIOCGWINSZ, TIOCGPGRP, FIONREAD, FIONBIO, FIOCLEX, FIONCLEX}) {
        const auto low_bits = static_cast<scmp_datum_t>(static_cast<unsigned>(request));
        b.Allow_If(SCMP_SYS(ioctl), "ioctl", Arg(1, SCMP_CMP_MASKED_EQ, 0xffffffffu, low_bits));
    }

    for (const int option :
         {PR_SET_NAME, PR_GET_NAME, PR_GET_DUMPABLE, PR_SET_VMA, PR_GET_NO_NEW_PRIVS,
          PR_GET_SECCOMP, PR_CAPBSET_READ, PR_GET_TIMERSLACK, PR_GET_PDEATHSIG}) {
        b.Allow_If(SCMP_SYS(prctl), "prctl",
                   Arg(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(option)));
    }

    // Opening files: to read, allowed; to write, create or truncate, EROFS.
    // O_TMPFILE's own bit (the C library's O_TMPFILE includes O_DIRECTORY, which reads).
    constexpr scmp_datum_t tmpfile_bit = 020000000;
    const scmp_datum_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | tmpfile_bit;
    b.Allow_If(SCMP_SYS(openat), "openat", Arg(2, SCMP_CMP_MASKED_EQ, writing, 0));
    b.Allow_If(SCMP_SYS(open), "open", Arg(1, SCMP_CMP_MASKED_EQ, writing, 0));
    for (const scmp_datum_t flag : {scmp_datum_t{O_WRONLY}, scmp_datum_t{O_RDWR},
                                    scmp_datum_t{O_CREAT}, scmp_datum_t{O_TRUNC}, tmpfile_bit}) {
        const scmp_arg_cmp at = Arg(2, SCMP_CMP_MASKED_EQ, flag, flag);
        const scmp_arg_cmp plain = Arg(1, SCMP_CMP_MASKED_EQ, flag, flag);
        b.Rule(SCMP_ACT_ERRNO(EROFS), SCMP_SYS(openat), "openat to write", 1, &at);
        b.Rule(SCMP_ACT_ERRNO(EROFS), SCMP_SYS(open), "open to write", 1, &plain);
    }
    b.Rule(SCMP_ACT_ERRNO(EROFS), SCMP_SYS(creat), "creat");
    b.Rule(SCMP_ACT_ERRNO(EROFS), SCMP_SYS(mkdir), "mkdir");
    b.Rule(SCMP_ACT_ERRNO(EROFS), SCMP_SYS(mkdirat), "mkdirat");

    const scmp_arg_cmp unix_family = Arg(0, SCMP_CMP_EQ, AF_UNIX);
    b.Rule(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), "socket", 1, &unix_family);
    b.Rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), "clone3");
    b.Rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), "openat2");
}

}  // namespace

const char* Apply_Limits(const Limits& limits) {
    // Each limit, soft and hard, never above the hard limit inherited.
    auto set = [](int resource, rlim_t value) {
        rlimit old{};
        if (getrlimit(resource, &old) != 0) return false;
        if (old.rlim_max != RLIM_INFINITY && old.rlim_max < value) value = old.rlim_max;
        const rlimit now{value, value};
        return setrlimit(resource, &now) == 0;
    };
    constexpr std::uint64_t most_mb = std::uint64_t{1} << 40;
    if (limits.memory_mb == 0 || limits.memory_mb > most_mb) return "--memory-mb out of range";
    if (!set(RLIMIT_AS, static_cast<rlim_t>(limits.memory_mb << 20))) return "RLIMIT_AS";
    if (limits.threads > 0 && !set(RLIMIT_NPROC, limits.threads)) return "RLIMIT_NPROC";
    if (limits.cpu_seconds > 0) {
        constexpr std::uint64_t most_seconds = std::uint64_t{1} << 40;
        if (limits.cpu_seconds > most_seconds) return "--cpu-seconds out of range";
        // The hard limit first (it may only come down), then the soft one below it.
        if (!set(RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds + Cpu_Grace_Seconds)))
            return "RLIMIT_CPU";
        rlimit cpu{};
        if (getrlimit(RLIMIT_CPU, &cpu) != 0) return "RLIMIT_CPU";
        cpu.rlim_cur = static_cast<rlim_t>(limits.cpu_seconds) < cpu.rlim_max
                           ? static_cast<rlim_t>(limits.cpu_seconds)
                           : cpu.rlim_max;
        if (setrlimit(RLIMIT_CPU, &cpu) != 0) return "RLIMIT_CPU";
    }
    if (!set(RLIMIT_CORE, 0)) return "RLIMIT_CORE";
    if (!set(RLIMIT_NOFILE, 64)) return "RLIMIT_NOFILE";
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return "PR_SET_NO_NEW_PRIVS";
    return nullptr;
}

void Prepare_Filter() { Fill_Names(); }

const char* Install_Filter(Reply_Page* reply) {
    Fill_Names();
    reporting_to = reply;
    struct sigaction report {};
    report.sa_sigaction = On_Forbidden_Call;
    report.sa_flags = SA_SIGINFO;
    sigfillset(&report.sa_mask);
    if (sigaction(SIGSYS, &report, nullptr) != 0) return "sigaction(SIGSYS)";

    Filter_Builder b{seccomp_init(SCMP_ACT_TRAP)};
    if (!b.ctx) return "seccomp_init";
    if (seccomp_attr_set(b.ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0)
        b.failed = "the action for other architectures";
    // A binary tree of the call numbers: half the time to load, and fewer tests a call.
    if (seccomp_attr_set(b.ctx, SCMP_FLTATR_CTL_OPTIMIZE, 2) != 0) b.failed = "optimize";
    Allow_Plain_Calls(b);
    Allow_Calls_With_Arguments(b);
    if (!b.failed && seccomp_load(b.ctx) != 0) b.failed = "seccomp_load";
    seccomp_release(b.ctx);
    return b.failed;
}

}  // namespace Pilot_Host
