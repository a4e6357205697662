// compare's figures on paired maps (ties, a steady gain, a mixed set with more than ten maps
// that differ), the labels that tell two pilot paths apart, and the runs it refuses to pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/compare.h"

namespace {

using namespace Batch;

// Pairs a[i] with b[i] as map i. The loop runs over the length of a, so b must be at least as
// long.
std::vector<Paired_Map> Maps(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<Paired_Map> maps;
    for (std::size_t i = 0; i < a.size(); ++i) {
        Paired_Map m;
        m.index = static_cast<int>(i);
        m.seed = static_cast<std::int32_t>(100 + i);
        m.score_a = a[i];
        m.score_b = b[i];
        // B minus A, so a positive difference means that B scored higher. Both scores are widened
        // first and the subtraction is done in double.
        m.difference = static_cast<double>(b[i]) - static_cast<double>(a[i]);
        maps.push_back(m);
    }
    return maps;
}

TEST(Compare, Figures_Of_Paired_Maps) {
    const std::vector<float> base = {150.5f, -20.25f, 166.0f, 0.0f, 90.0f};
    std::vector<float> gained;
    // The base scores are multiples of a quarter, so adding 5 is exact in float and the five
    // differences are equal.
    for (float score : base) gained.push_back(score + 5.0f);
    // Twelve maps: B differs by +1, -2, +3, ... -12 (so the two largest are -12 and +11).
    std::vector<float> a12(12, 100.0f), b12;
    // Odd i gives a gain and even i a loss, stored at index i - 1. The sum is -6 over twelve maps,
    // hence the mean of -0.5 with six maps higher and six lower.
    for (int i = 1; i <= 12; ++i) b12.push_back(100.0f + static_cast<float>(i % 2 ? i : -i));

    struct Case {
        const char* what;
        std::vector<Paired_Map> maps;
        int higher, lower, ties;
        double mean;
        // Expected length of most_different. Ties are left out of it (0 for identical pilots) and
        // it stops at ten, though twelve maps differ in the last case.
        std::size_t listed;
        int first_listed;  // map index of the largest difference; -1 when none listed
    };
    // In the steady case the five differences are equal, and map 0 is expected first, so equal
    // differences must keep the order of the maps.
    const Case cases[] = {
        {"identical pilots", Maps(base, base), 0, 0, 5, 0.0, 0, -1},
        {"B five points better everywhere", Maps(base, gained), 5, 0, 0, 5.0, 5, 0},
        {"twelve maps of mixed differences", Maps(a12, b12), 6, 6, 0, -0.5, 10, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Comparison r = Compare_Maps(c.maps);
        EXPECT_EQ(r.b_higher, c.higher);
        EXPECT_EQ(r.b_lower, c.lower);
        EXPECT_EQ(r.ties, c.ties);
        EXPECT_NEAR(r.mean_difference, c.mean, 1e-9);
        EXPECT_NEAR(r.mean_b - r.mean_a, c.mean, 1e-6);
        EXPECT_LE(r.low, r.mean_difference);
        EXPECT_GE(r.high, r.mean_difference);
        ASSERT_EQ(r.most_different.size(), c.listed);
        if (c.first_listed >= 0) {
            // The entries of most_different are positions in r.maps, not copies of the maps; the
            // loop below looks them up that way.
            EXPECT_EQ(r.most_different[0], static_cast<std::size_t>(c.first_listed));
        }
        for (std::size_t k = 1; k < r.most_different.size(); ++k)
            EXPECT_GE(std::abs(r.maps[r.most_different[k - 1]].difference),
                      std::abs(r.maps[r.most_different[k]].difference));
        // The same scores give the same interval.
        const Comparison again = Compare_Maps(c.maps);
        // Compared exactly, without a tolerance: the interval may depend on nothing but the
        // scores, or two runs of compare on the same files would disagree.
        EXPECT_EQ(again.low, r.low);
        EXPECT_EQ(again.high, r.high);
    }
    const Comparison same = Compare_Maps(Maps(base, base));
    EXPECT_EQ(same.low, 0.0);
    EXPECT_EQ(same.high, 0.0);
    const Comparison steady = Compare_Maps(Maps(base, gained));
    EXPECT_NEAR(steady.low, 5.0, 1e-5) << "a steady gain has no spread";
    EXPECT_NEAR(steady.high, 5.0, 1e-5);
    const Comparison mixed = Compare_Maps(Maps(a12, b12));
    EXPECT_LT(mixed.low, 0.0);
    EXPECT_GT(mixed.high, 0.0) << "a gain of -0.5 in a spread of 12 is no gain";
    // Largest first whatever the sign: -12 (map 11), +11 (map 10), -10 (map 9).
    EXPECT_EQ(mixed.most_different[1], 10u);
    EXPECT_EQ(mixed.most_different[2], 9u);
}

TEST(Compare, Labels_Tell_Two_Paths_Apart) {
    // A label is the file name, with parent directories added from the right until the two differ.
    // "/a/build/skylark.so" and "/b/build/skylark.so" need two of them. A "." component is
    // dropped, a path with no parents left stays as it is, and two equal paths are shown whole.
    const struct {
        const char* a;
        const char* b;
        const char* label_a;
        const char* label_b;
    } cases[] = {
        {"/x/v1/skylark.so", "/x/v2/hawk.so", "skylark.so", "hawk.so"},
        {"/x/v1/skylark.so", "/x/v2/skylark.so", "v1/skylark.so", "v2/skylark.so"},
        {"/a/build/skylark.so", "/b/build/skylark.so", "a/build/skylark.so", "b/build/skylark.so"},
        {"v1/./skylark.so", "skylark.so", "v1/skylark.so", "skylark.so"},
        {"/x/skylark.so", "/x/skylark.so", "/x/skylark.so", "/x/skylark.so"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> labels = Distinct_Labels(c.a, c.b);
        EXPECT_EQ(labels[0], c.label_a) << c.a << " " << c.b;
        EXPECT_EQ(labels[1], c.label_b) << c.a << " " << c.b;
    }
}

// Builds a run in memory, without a file: one map per seed, with a lander for each pilot. The path
// is what the refusal messages quote.
Contest_Part Run_Of(const char* path, std::vector<std::int32_t> seeds, int pilots = 1) {
    Contest_Part part;
    part.path = path;
    part.header.max_steps = 30000;
    part.header.seeds = seeds;
    for (int p = 0; p < pilots; ++p) {
        part.header.pilot_files.push_back("p" + std::to_string(p) + ".so");
        part.header.pilot_names.push_back("P");
        part.header.pilot_hashes.push_back(1);
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        Map_Outcome map;
        map.index = static_cast<int>(i);
        map.seed = seeds[i];
        for (int p = 0; p < pilots; ++p) {
            Flight_Outcome f;
            f.number = static_cast<std::uint32_t>(p);
            Game_State::Copy_Name(f.block.file_name, part.header.pilot_files[p].c_str());
            // The score is the seed itself, so seeds 1, 2, 3 score 1, 2, 3 and a run is fully
            // described by its arguments.
            f.block.terms.score = static_cast<float>(seeds[i]);
            map.landers.push_back(f);
        }
        part.maps.push_back(map);
    }
    return part;
}

TEST(Compare, Runs_That_Are_Not_Comparable_Are_Refused) {
    std::vector<Paired_Map> maps;
    std::string error;
    // The unchanged pair has to be accepted first; otherwise the refusals below could come from
    // something the helper builds rather than from the one thing each case changes.
    ASSERT_TRUE(
        Pair_Runs(Run_Of("a.jsonl", {1, 2, 3}), Run_Of("b.jsonl", {1, 2, 3}), &maps, &error))
        << error;
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(maps[2].seed, 3);

    Contest_Part longer = Run_Of("b.jsonl", {1, 2, 3});
    longer.header.max_steps = 40000;
    Contest_Part shard = Run_Of("b.jsonl", {1, 2, 3});
    // The shard number keeps its default, which the expected message shows as "shard 0 of 2".
    shard.header.shards = 2;
    Contest_Part missing = Run_Of("b.jsonl", {1, 2, 3});
    // The header still lists three seeds while two maps remain, so the count can be checked
    // against the header.
    missing.maps.pop_back();
    const struct {
        const char* what;
        Contest_Part b;
        // A piece of the message, looked up with find, so the text around it may change without
        // breaking the case.
        const char* named;
    } cases[] = {
        {"other seeds", Run_Of("b.jsonl", {1, 2, 4}),
         "other maps: map 2 is seed 3 in a.jsonl, seed 4 in b.jsonl"},
        {"another order", Run_Of("b.jsonl", {2, 1, 3}), "map 0 is seed 1 in a.jsonl, seed 2"},
        {"fewer maps", Run_Of("b.jsonl", {1, 2}), "a.jsonl has 3 maps, b.jsonl 2"},
        {"another --max-flight", longer, "another --max-flight (30000 and 40000 steps)"},
        {"two pilots in one run", Run_Of("b.jsonl", {1, 2, 3}, 2), "b.jsonl holds 2 pilots"},
        {"a shard", shard, "b.jsonl is shard 0 of 2 of a sharded run"},
        {"a map missing", missing, "holds 2 maps, its shard has 3"},
    };
    for (const auto& c : cases) {
        // The string is shared by all cases; clearing it keeps an earlier message from satisfying
        // a later one.
        error.clear();
        EXPECT_FALSE(Pair_Runs(Run_Of("a.jsonl", {1, 2, 3}), c.b, &maps, &error)) << c.what;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
    }
}

// What a hostile run file names reaches the terminal without its control bytes.
TEST(Compare, The_Printout_Carries_No_Control_Bytes) {
    Compared_Side a, b;
    a.label = "a\x1b[2J.so";
    a.ai_name = "Evil\x1b]0;owned\x07";
    b.label = "b.so";
    b.ai_name = "B";
    a.run.header.way = b.run.header.way = "refereed";
    // Print_Comparison writes to a FILE*, so a temporary file stands in for the terminal and is
    // read back after the rewind. It is removed when closed.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Print_Comparison(file, a, b, Compare_Maps(Maps({1.0f, 2.0f}, {1.5f, 2.0f})));
    std::rewind(file);
    std::string text;
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    // Each control byte turns into one space and the rest of the sequence stays as plain text: ESC
    // followed by "[2J" prints as " [2J".
    EXPECT_NE(text.find("A: a [2J.so (AI name \"Evil ]0;owned \")"), std::string::npos) << text;
    // The cast matters where char is signed: bytes of 0x80 and above would be negative and count
    // as control bytes. The newline is the one exception allowed.
    for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << text;
    EXPECT_NE(text.find("B scored higher on 1 map, lower on 0, the same on 1."), std::string::npos)
        << text;
}

}  // namespace
