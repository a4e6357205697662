// The platform layer's process-wide state in one place. Each object stays defined in its own
// module; Platform_Globals() reaches all of them, and Reset_Platform_Globals() puts all of them
// back as at program start (tests reset through it, or through the reset of a layer above).
#pragma once

#include "platform/counter.h"
#include "platform/random.h"
#include "platform/services.h"

namespace Orvane::Platform {

struct Platform_Layer {
    Services& services;       // window, graphics, input and audio devices in use
    Counter_Source& counter;  // the installed counter, or the monotonic clock
    Ms_Random& random;
};

Platform_Layer Platform_Globals();

// The services uninstalled, the monotonic clock as the counter, the generator as if seeded
// with 1.
void Reset_Platform_Globals();

}  // namespace Orvane::Platform
