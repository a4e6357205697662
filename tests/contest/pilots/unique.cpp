// A C++ pilot as g++ builds it without -fno-gnu-unique: the static member of a class template
// with default visibility becomes a unique global symbol, which pins the library in memory.
// It counts its Init calls there, so a library that stays loaded logs "init 2" on the second map.
#include <quarn_ai.h>

#include "pilot_log.h"

template <typename T>
struct __attribute__((visibility("default"))) Count {
    static int inits;
};
template <typename T>
int Count<T>::inits = 0;

namespace Quarn_AI {

QUARN_AI_EXPORT const char* Get_AI_Name(void) { return "Unique"; }

QUARN_AI_EXPORT void Tick(float, float, float, float, float, float, float, float, float*, float,
                          bool*, bool*, bool*) {}

QUARN_AI_EXPORT void Set_Callback_Functions(Text_Callback, Line_Callback) {}

QUARN_AI_EXPORT void Init(void) {
    ++Count<int>::inits;
    Pilot_Log("init %d", Count<int>::inits);
}

QUARN_AI_EXPORT void Cleanup(float) {}

}  // namespace Quarn_AI
