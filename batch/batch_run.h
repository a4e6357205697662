// A whole batch run from its options: the run directory, the map plan, the pilot table, the
// contest set up on the null back ends, the flights (in-process or in worker processes), the
// outputs and the summary. Returns the process's exit status.
#pragma once

#include "batch/batch_options.h"

namespace Batch {

constexpr int Status_Done = 0;
constexpr int Status_Failed = 1;     // the runner could not do its work (files, processes)
constexpr int Status_Bad_Usage = 2;  // bad arguments, including a map list refused by --strict

int Run_Contest(const Options& options);

// A hash of the runner's own executable: parts of one contest come from one build.
std::string Build_Id();

// `path` made absolute against `base` (unless it already is).
std::string Absolute_Path(const std::string& base, const std::string& path);

}  // namespace Batch
