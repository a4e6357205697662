/*
 * Bundles references to live module state; the reset also covers termination, which the bundle
 * leaves out.
 */
#include "platform/platform_globals.h"

#include "platform/termination.h"

namespace Orvane::Platform {

Platform_Layer Platform_Globals() { return {Current_Services(), Counter(), Random()}; }

void Reset_Platform_Globals() {
    Install_Counter(nullptr);
    Reset_Services();
    Random().Seed(1);
    Reset_Termination();
}

}  // namespace Orvane::Platform
