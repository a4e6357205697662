#include "platform/runtime_numbers.h"

#include <climits>
#include <cstdlib>

namespace Orvane::Platform {

int Atoi(const char* text) {
    if (!text) return 0;
    // strtoll saturates at the 64-bit limits; the 32-bit clamp follows.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace Orvane::Platform
