#include "platform/platform_globals.h"

namespace Orvane::Platform {

Platform_Layer Platform_Globals() { return {Current_Services(), Counter(), Random()}; }

void Reset_Platform_Globals() {
    Install_Counter(nullptr);
    Reset_Services();
    Random().Seed(1);
}

}  // namespace Orvane::Platform
