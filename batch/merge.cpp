#include "batch/merge.h"

#include <cstdio>

#include "batch/batch_run.h"

namespace Batch {

int Run_Merge(const Options&) {
    std::fprintf(stderr, "quarn_batch: merge is not built yet\n");
    return Status_Failed;
}

}  // namespace Batch
