// "quarn_batch compare A B": two versions of a pilot on the same maps, map by map.
//
//   quarn_batch compare A.so B.so [--seeds LIST | --maps FILE] [--dir DIR] [--jobs N] ...
//   quarn_batch compare RUN_A.jsonl RUN_B.jsonl
//
// Two pilot files (anywhere) are flown one after the other, each alone, on the maps resolved
// once for both (a "random" line is drawn once), each in a run directory of its own made from
// the run directory's media and a copy of the pilot (with its NAME.py and NAME.data), so that
// two builds with one file name can be flown and hashed apart. Landers never interact, so a
// pilot flown alone flies as it would beside the other. Two earlier runs' JSON lines are
// compared as they were flown; they must hold one pilot each, on the same maps in the same
// order with the same --max-flight.
//
// What is printed: every map's scores and the difference B - A, the mean difference with a
// 95 % paired bootstrap interval (Compare_Resamples resamples of the maps, drawn from a
// generator seeded with Compare_Bootstrap_Seed, so the same scores give the same interval),
// how often B scored higher, lower or the same, and the ten maps where the two differ most,
// with their replays when --replays was given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/merge.h"

namespace Batch {

constexpr int Compare_Resamples = 10000;
constexpr std::uint64_t Compare_Bootstrap_Seed = 0x51554152u;
constexpr std::size_t Compare_Most_Different = 10;

// One side of the comparison: the pilot and the run it flew.
struct Compared_Side {
    std::string label;    // how the printout names it (file name, or as much path as tells)
    std::string ai_name;  // from the run
    std::string replays;  // its replays' folder, "" when none were written
    Contest_Part run;
};

// One map both flew.
struct Paired_Map {
    int index = 0;
    std::int32_t seed = 0;
    std::int32_t state_a = 0, state_b = 0;
    float score_a = 0.0f, score_b = 0.0f;
    double difference = 0.0;  // B - A
};

struct Comparison {
    std::vector<Paired_Map> maps;  // schedule order
    double mean_a = 0.0, mean_b = 0.0;
    double mean_difference = 0.0;
    double low = 0.0, high = 0.0;  // 95 % paired bootstrap interval of the mean difference
    int b_higher = 0, b_lower = 0, ties = 0;
    std::vector<std::size_t> most_different;  // into maps: largest |difference| first, ties in
                                              // schedule order; only maps that differ
};

// Pairs the two runs map by map. False with the reason in *error when they are not
// comparable: not one pilot each, a part of a sharded run, other maps or another order, or
// another --max-flight.
bool Pair_Runs(const Contest_Part& a, const Contest_Part& b, std::vector<Paired_Map>* maps,
               std::string* error);

// The figures of paired maps (at least one).
Comparison Compare_Maps(std::vector<Paired_Map> maps);

// Labels that tell two pilot paths apart: their file names when those differ, otherwise the
// fewest trailing folders that differ ("v1/pilot.so", "v2/pilot.so"), the whole path at most.
std::vector<std::string> Distinct_Labels(const std::string& a, const std::string& b);

// The printout (stdout).
void Print_Comparison(std::FILE* out, const Compared_Side& a, const Compared_Side& b,
                      const Comparison& comparison);

// The sub-command: flies or reads, pairs and prints. Returns the exit status.
int Run_Compare(const Options& options);

}  // namespace Batch
