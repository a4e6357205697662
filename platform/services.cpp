/*
 * Holds one process-wide struct of service pointers, which installing overwrites whole and
 * Current_Services exposes by reference.
 */
#include "platform/services.h"

namespace Orvane::Platform {

namespace {
Services installed;
}

Services& Current_Services() { return installed; }

void Install_Services(const Services& services) { installed = services; }

void Reset_Services() { installed = Services{}; }

}  // namespace Orvane::Platform
