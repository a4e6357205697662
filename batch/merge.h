// "quarn_batch merge PART.jsonl...": joins the JSON-lines parts of a sharded contest into the
// report, CSV, JSON lines and summary one run of the whole contest writes. Parts that do not
// belong together (another build, map list, pilot set or shard count; a shard missing, given
// twice or cut short, a line changed since it was written) are refused with a message naming
// the part and the check it failed.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/flight.h"
#include "batch/outputs.h"

namespace Batch {

// One part file as read: its header and its maps in its order.
struct Contest_Part {
    std::string path;
    Contest_Header header;
    std::vector<Map_Outcome> maps;
    std::string rows_sha256;  // from its "end" line (format 3), checked against its lines
    bool has_hmac = false;    // its "end" line carries rows_hmac
};

// A file's bytes, as merge and resume read their JSON lines; false with the file and the
// system's reason in *error.
bool Read_Whole_File(const std::string& path, std::string* text, std::string* error);
// Reads a part file. From format 3 on, the SHA-256 of the lines before the "end" line must be
// the one it records; with a key (not empty) their HMAC must be too, so a part without one
// (or of an earlier format) is refused. False with "PATH: line N: why" in *error.
bool Read_Part(const std::string& path, const std::string& key, Contest_Part* part,
               std::string* error);
// The text of a part file (for tests and fuzzing); `path` only names it in messages.
bool Read_Part_Text(const std::string& path, const std::string& text, const std::string& key,
                    Contest_Part* part, std::string* error);

// Checks that the parts are the shards of one contest and puts their maps in schedule order.
// False with the reason in *error.
bool Join_Parts(const std::vector<Contest_Part>& parts, Contest_Header* header,
                std::vector<const Map_Outcome*>* maps, std::string* error);

int Run_Merge(const Options& options);

}  // namespace Batch
