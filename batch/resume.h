// Going on with an interrupted run (--resume): the JSON lines it left hold every map it
// finished, each flushed whole, so the run flies only the maps after them and then writes
// every output as one run of the whole contest would have.
//
// The file may end anywhere: in the middle of a line (a killed process, a full disk), in the
// middle of a map's lander lines, or after lines a full disk left unreadable. What stands is the
// "contest" line and the maps up to the first line that is cut, unreadable or out of place;
// the rest is cut off. The lines kept are read as merge reads a part (every row checked), and
// their header must be this run's: the same build, --max-flight, way of flying, map list and
// pilots (files, names and contents). Anything else is refused with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/flight.h"
#include "batch/outputs.h"

namespace Batch {

struct Resume_Point {
    std::vector<Map_Outcome> maps;       // the maps kept: the first ones of the run, in order
    std::vector<std::int64_t> map_ends;  // the file's length up to the end of each kept map
    std::int64_t header_end = 0;         // ... up to the end of its "contest" line
    bool ended = false;                  // the file has its "end" line: nothing is left to fly
    std::string dropped;                 // what was cut off, in words; "" when nothing

    // The bytes of the file that stand.
    std::int64_t Kept_Bytes() const { return maps.empty() ? header_end : map_ends.back(); }
    // Keeps only the first `count` maps (a later one lacks another of its outputs).
    void Keep_First(std::size_t count);
};

// Reads the file of the run whose header is `expected` and whose maps are `planned` (the whole
// schedule, in order). False with "PATH: why" in *error when it is not this run's.
bool Read_Resume_Point(const std::string& path, const Contest_Header& expected,
                       const std::vector<Planned_Map>& planned, Resume_Point* point,
                       std::string* error);
// The same on the file's text (for tests); `path` only names it in messages.
bool Read_Resume_Text(const std::string& path, const std::string& text,
                      const Contest_Header& expected, const std::vector<Planned_Map>& planned,
                      Resume_Point* point, std::string* error);

// With --replays: the interrupted run's replay parts are removed (the maps they belong to are
// flown again) and the maps kept end before the first one whose replay does not read back
// whole. False with the reason in *error when a part cannot be removed.
bool Keep_Maps_With_Replays(const std::string& dir, Resume_Point* point, std::string* error);

// What the resumed run takes over and what it flies, for stderr.
std::string Describe_Resume(const Resume_Point& point, std::size_t planned);

}  // namespace Batch
