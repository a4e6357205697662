// "quarn_batch merge PART.jsonl...": joins the JSON-lines parts of a sharded contest into the
// report, CSV, JSON lines and summary one run of the whole contest writes. Parts that do not
// belong together (another build, map list, pilot set or shard count; a shard missing, given
// twice or cut short) are refused with a message naming the part.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/flight.h"
#include "batch/outputs.h"

namespace Batch {

int Run_Merge(const Options& options);

}  // namespace Batch
