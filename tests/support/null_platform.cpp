/*
 * Publishes pointers to this object's own members, so it must outlive their use as services;
 * without input, that pointer keeps its default.
 */
#include "support/null_platform.h"

#include "platform/services.h"

namespace Test_Support {

void Null_Platform::Install(int width, int height, bool with_input) {
    window.Create("test", 0, 0, width, height);
    Orvane::Platform::Services services;
    services.window = &window;
    services.graphics = &device;
    if (with_input) services.input = &input;
    Orvane::Platform::Install_Services(services);
}

}  // namespace Test_Support
