// quarn_pilot_host: flies one pilot for the batch runner's referee (see host.h).
#include <cstdio>

#include "pilot_host/channel.h"
#include "pilot_host/host.h"

int main(int argc, char** argv) {
    Pilot_Host::Host_Options options;
    if (const char* error = Pilot_Host::Parse_Host_Options(argc, argv, &options)) {
        std::fprintf(stderr, "quarn_pilot_host: %s\n", error);
        return Pilot_Host::Exit_Usage;
    }
    return Pilot_Host::Run_Host(options);
}
