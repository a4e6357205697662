// "quarn_batch verify FILE...": flies every replay again through the contest's own simulation,
// without loading any pilot, and checks each lander's state hashes and end state against the
// record. One line per file on stdout ("FILE: verified, ..."); what does not match, and files
// that cannot be read, are another build's or are not replays, on stderr, one line each.
#pragma once

#include <string>
#include <vector>

namespace Batch {

// 0 when every file verified; 1 otherwise (Status_Failed).
int Run_Verify(const std::vector<std::string>& files);

}  // namespace Batch
