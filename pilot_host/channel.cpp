#include "pilot_host/channel.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace Pilot_Host {

namespace {

std::uint64_t Now_Ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull +
           static_cast<std::uint64_t>(t.tv_nsec);
}

// The word is shared between processes: no FUTEX_PRIVATE_FLAG.
long Futex(const std::atomic<std::uint32_t>* word, int op, std::uint32_t value,
           const timespec* timeout) {
    return syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(word), op, value, timeout,
                   nullptr, 0);
}

inline void Pause() { __builtin_ia32_pause(); }

constexpr std::uint64_t Pure_Spin_Ns = 10000;

}  // namespace

void Publish(std::atomic<std::uint32_t>& word, std::uint32_t value,
             const std::atomic<std::uint32_t>& sleeping) {
    // Both stores and loads are sequentially consistent: either the waiter sees the new value
    // before it sleeps, or this side sees that it sleeps and wakes it.
    word.store(value, std::memory_order_seq_cst);
    if (sleeping.load(std::memory_order_seq_cst) != 0) Futex(&word, FUTEX_WAKE, 1, nullptr);
}

bool Wait_For_Change(const std::atomic<std::uint32_t>& word, std::uint32_t old,
                     std::uint64_t spin_ns, std::uint64_t slice_ns,
                     std::atomic<std::uint32_t>& sleeping) {
    if (word.load(std::memory_order_acquire) != old) return true;
    if (spin_ns > 0) {
        // A few microseconds of pure spinning catch an answer that is under way; after that
        // each round also yields, so that on a machine with more runnable threads than
        // processors the spinning gives way to the very process it waits for.
        const std::uint64_t started = Now_Ns();
        const std::uint64_t until = started + spin_ns;
        const std::uint64_t yield_after = started + Pure_Spin_Ns;
        std::uint64_t now = started;
        do {
            for (int i = 0; i < 64; ++i) {
                Pause();
                if (word.load(std::memory_order_acquire) != old) return true;
            }
            now = Now_Ns();
            if (now > yield_after) sched_yield();
        } while (now < until);
    }
    sleeping.store(1, std::memory_order_seq_cst);
    bool changed = word.load(std::memory_order_seq_cst) != old;
    if (!changed) {
        timespec slice{};
        slice.tv_sec = static_cast<time_t>(slice_ns / 1000000000ull);
        slice.tv_nsec = static_cast<long>(slice_ns % 1000000000ull);
        Futex(&word, FUTEX_WAIT, old, slice_ns > 0 ? &slice : nullptr);
        changed = word.load(std::memory_order_acquire) != old;
    }
    sleeping.store(0, std::memory_order_relaxed);
    return changed;
}

}  // namespace Pilot_Host
