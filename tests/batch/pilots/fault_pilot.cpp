// A test pilot that falls like a stone and, depending on how it was built (FAULT), fails on
// its 50th Tick in one way: a segmentation fault, abort, exit(7), an exception, or a Tick that
// never returns. FAULT_NONE flies on; FAULT_NO_CLEANUP builds it without its Cleanup export;
// FAULT_SLOW flies on but sleeps a millisecond in every Tick (a run that takes its time, for
// the tests that interrupt one).
#include <quarn_ai.h>

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#define FAULT_NONE 0
#define FAULT_SEGV 1
#define FAULT_ABORT 2
#define FAULT_EXIT 3
#define FAULT_THROW 4
#define FAULT_HANG 5
#define FAULT_NO_CLEANUP 6
#define FAULT_SLOW 7

namespace {
int ticks = 0;
volatile int* nowhere = nullptr;
}  // namespace

extern "C" {

QUARN_AI_EXPORT const char* Get_AI_Name(void) { return FAULT_NAME; }

QUARN_AI_EXPORT void Tick(float, float, float, float, float, float, float, float, float*, float,
                          bool*, bool*, bool*) {
    if (FAULT == FAULT_SLOW) usleep(1000);
    if (++ticks != 50) return;
    if (FAULT != FAULT_NONE) std::fprintf(stderr, "fault pilot: failing at step 50\n");
    switch (FAULT) {
        case FAULT_SEGV:
            *nowhere = 1;
            break;
        case FAULT_ABORT:
            std::abort();
        case FAULT_EXIT:
            std::exit(7);
        case FAULT_THROW:
            throw std::runtime_error("pilot gave up");
        case FAULT_HANG:
            while (true) pause();
        default:
            break;
    }
}

QUARN_AI_EXPORT void Set_Callback_Functions(Quarn_AI::Text_Callback, Quarn_AI::Line_Callback) {}
QUARN_AI_EXPORT void Init(void) { ticks = 0; }
#if FAULT != FAULT_NO_CLEANUP
QUARN_AI_EXPORT void Cleanup(float) {}
#endif
}
