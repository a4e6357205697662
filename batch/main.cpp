// quarn_batch: flies whole contests at full speed and writes the program's report, CSV and
// JSON-lines rows and a summary per pilot; joins the parts of a sharded contest ("merge"),
// flies replays again ("verify"), checks a pilot before a contest ("check") and compares two
// versions of a pilot map by map ("compare").
// See --help.
#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_run.h"
#include "batch/compare.h"
#include "batch/merge.h"
#include "batch/pilot_check.h"
#include "batch/verify.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    Batch::Options options;
    std::string error;
    if (!Batch::Parse_Options(arguments, &options, &error)) {
        std::fprintf(stderr, "quarn_batch: %s\n", error.c_str());
        return Batch::Status_Bad_Usage;
    }
    if (options.help) {
        std::fputs(Batch::Usage_Text(), stdout);
        return Batch::Status_Done;
    }
    if (options.verify) return Batch::Run_Verify(options.files);
    if (options.check) return Batch::Run_Check(options);
    if (options.compare) return Batch::Run_Compare(options);
    return options.merge ? Batch::Run_Merge(options) : Batch::Run_Contest(options);
}
