// `quarn_batch check NAME.so`: a pilot checked as a contest will fly it, in the same sandbox,
// before it is entered. It says what a contestant needs to know: whether the file is a usable
// pilot (its five exports) and its AI name; what loading and Init cost (CPU time, memory);
// how two flights of the first map of the run (--seeds, default seed 1) went, a system call
// the sandbox refused named; and whether the two flights were the same, flag for flag (a
// pilot that flies one map two ways is named as not deterministic). Exit status 0 when the
// pilot is usable and flew both flights without failing, 1 otherwise, 2 for bad arguments.
#pragma once

#include "batch/batch_options.h"

namespace Batch {

int Run_Check(const Options& options);

}  // namespace Batch
