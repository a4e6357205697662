// The id of the harness build that is running: the source commit it was built from, and when
// the tree held changes not committed, a hash of those changes ("<commit>+<changes hash>";
// "unknown" without version control). Every replay carries the id of the build that flew it,
// and a replay of another build is not flown again: its flight may differ.
#pragma once

namespace Replay {

const char* Harness_Build_Id();

}  // namespace Replay
