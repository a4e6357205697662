// Dropstone: the smallest pilot there is. It never fires its engine or turns, so it falls
// from the start and bounces until it comes to rest (or hits the rock hard enough to crash).
#include "quarn_ai.h"

namespace Quarn_AI {

const char* Get_AI_Name() { return "Dropstone"; }

void Tick(float, float, float, float, float, float, float, float, float*, float, bool*, bool*,
          bool*) {}

void Set_Callback_Functions(Text_Callback, Line_Callback) {}

void Init() {}

void Cleanup(float) {}

}  // namespace Quarn_AI
