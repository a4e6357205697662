#include "replay/build_id.h"

// Written at build time (cmake/build_id.cmake): defines QUARN_BUILD_ID.
#include "quarn_build_id.inc"

namespace Replay {

const char* Harness_Build_Id() { return QUARN_BUILD_ID; }

}  // namespace Replay
