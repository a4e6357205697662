// The results database (--sqlite FILE): every contest a run or a merge ends with is appended
// to one SQLite file, so that results can be queried across contests (a league's leaderboard,
// one pilot's history by the hash of its file). docs/results-database.md gives the schema.
//
// A contest is known by its digest, the SHA-256 of what it is: its build, --max-flight, map
// list and pilots, then its map and lander rows exactly as the JSON lines hold them. Appending
// a contest the database already holds changes nothing. One contest is one transaction: it is
// stored whole or not at all. Names are stored as text fit for a terminal (valid UTF-8, a byte
// that is not UTF-8 and every control character becoming U+FFFD) and beside it as their raw
// bytes; every value reaches SQLite through a bound parameter, never through the text of a
// statement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/flight.h"
#include "batch/outputs.h"

namespace Batch {

constexpr int Results_Schema_Version = 1;

struct Results_Append {
    bool added = false;           // false: the database held the contest already
    std::int64_t contest_id = 0;  // its row in `contests`
    std::string digest;
};

// Appends the contest (its header and its maps in schedule order) to the database at `path`,
// which is created when missing. False with "PATH: why" in *error when the file is no results
// database of this schema version or SQLite fails; the database is then as it was.
bool Append_To_Results_Database(const std::string& path, const Contest_Header& header,
                                const std::vector<const Map_Outcome*>& maps, Results_Append* result,
                                std::string* error);

// The contest's digest (lower-case hex).
std::string Contest_Digest(const Contest_Header& header,
                           const std::vector<const Map_Outcome*>& maps);

// The line a run or a merge prints about the append ("contest 3 added to FILE (digest ...)").
std::string Describe_Append(const std::string& path, const Results_Append& result);

}  // namespace Batch
