// The random generator behind every draw the system makes: the classic 32-bit Microsoft C
// runtime sequence, so that a seed yields the same cave on every machine.
//   state = state * 214013 + 2531011 (mod 2^32); rand() = (state >> 16) & 0x7FFF.
// From Seed(1) the first values are 41, 18467, 6334, 26500, 19169.
#pragma once

#include <cstdint>

namespace Orvane::Platform {

class Ms_Random {
public:
    void Seed(std::uint32_t seed) { state_ = seed; }
    // 0..32767.
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    std::uint32_t state_ = 1;  // as if seeded with 1
};

// The process-wide generator (srand / rand of the runtime).
Ms_Random& Random();

// splitmix64: a small 64-bit generator giving the same stream on every machine, for the
// statistics of the outputs (bootstrap resamples), never for a cave.
class Splitmix64 {
public:
    explicit Splitmix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

}  // namespace Orvane::Platform
