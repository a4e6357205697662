// Reading an interrupted run's JSON lines for --resume: a file cut at any byte keeps exactly
// the maps that were whole before the cut, an unreadable line ends what stands, and a file of
// another run (build, way, --max-flight, map list, pilots, a shard) or with an edited row is
// refused with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/resume.h"
#include "contest_fixture.h"

namespace {

using namespace Contest_Fixture;
using Batch::Resume_Point;

// Where each line of the text ends (the offset after its line end).
std::vector<std::int64_t> Line_Ends(const std::string& text) {
    std::vector<std::int64_t> ends;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ends.push_back(static_cast<std::int64_t>(at + 1));
    return ends;
}

TEST(Resume_Point_Test, A_Cut_Anywhere_Keeps_The_Maps_Whole_Before_It) {
    const std::string text = Jsonl_Text(Header());
    // Lines: contest, then per map its map line and two lander lines, then end.
    const std::vector<std::int64_t> ends = Line_Ends(text);
    ASSERT_EQ(ends.size(), 11u);
    const std::int64_t header_end = ends[0];
    const std::vector<std::int64_t> map_ends = {ends[3], ends[6], ends[9]};
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const std::int64_t length = static_cast<std::int64_t>(cut);
        Resume_Point point;
        std::string error;
        const bool read = Batch::Read_Resume_Text("rows.jsonl", text.substr(0, cut), Header(),
                                                  Planned(), &point, &error);
        if (length < header_end) {
            EXPECT_FALSE(read) << cut;
            EXPECT_EQ(error.rfind("rows.jsonl: no run to resume: ", 0), 0u) << error;
            continue;
        }
        ASSERT_TRUE(read) << cut << ": " << error;
        std::size_t whole = 0;
        while (whole < map_ends.size() && map_ends[whole] <= length) ++whole;
        ASSERT_EQ(point.maps.size(), whole) << cut;
        for (std::size_t m = 0; m < whole; ++m) {
            EXPECT_EQ(point.maps[m].index, static_cast<int>(m));
            EXPECT_EQ(point.maps[m].landers[1].block.terms.score,
                      Map(0).landers[1].block.terms.score);
        }
        EXPECT_EQ(point.Kept_Bytes(), whole ? map_ends[whole - 1] : header_end) << cut;
        EXPECT_EQ(point.ended, cut == text.size()) << cut;
        EXPECT_EQ(point.dropped.empty(), point.Kept_Bytes() == length || point.ended) << cut;
    }
}

// A full disk can leave a hole in the file: the line it spoils ends what stands, even when
// whole maps follow it (they are flown again).
TEST(Resume_Point_Test, An_Unreadable_Line_Ends_What_Stands) {
    std::string text = Jsonl_Text(Header());
    const std::vector<std::int64_t> ends = Line_Ends(text);
    const auto fifth = static_cast<std::size_t>(ends[4]);  // map 1's first lander line
    text.replace(fifth, 10, std::string(10, '\0'));
    Resume_Point point;
    std::string error;
    ASSERT_TRUE(Batch::Read_Resume_Text("rows.jsonl", text, Header(), Planned(), &point, &error))
        << error;
    EXPECT_EQ(point.maps.size(), 1u);
    EXPECT_EQ(point.Kept_Bytes(), ends[3]);
    EXPECT_FALSE(point.ended);
    EXPECT_NE(point.dropped.find("after its last whole map (line 6 is unreadable"),
              std::string::npos)
        << point.dropped;
}

// A hole exactly between lines: map 1's last lander line and map 2's first lines are gone, so
// map 2's second lander line follows map 1's first. It is not taken for map 1's.
TEST(Resume_Point_Test, A_Hole_Between_Lines_Joins_No_Two_Maps) {
    const std::string text = Jsonl_Text(Header());
    const std::vector<std::int64_t> ends = Line_Ends(text);
    const std::string holed = text.substr(0, static_cast<std::size_t>(ends[5])) +
                              text.substr(static_cast<std::size_t>(ends[8]));
    Resume_Point point;
    std::string error;
    ASSERT_TRUE(Batch::Read_Resume_Text("rows.jsonl", holed, Header(), Planned(), &point, &error))
        << error;
    EXPECT_EQ(point.maps.size(), 1u);
    EXPECT_NE(point.dropped.find("(line 7 is out of place)"), std::string::npos) << point.dropped;
}

TEST(Resume_Point_Test, A_File_Of_Another_Run_Is_Refused) {
    struct Case {
        const char* what;
        std::string text;
        const char* named;
    };
    auto with = [](auto change) {
        Batch::Contest_Header h = Header();
        change(h);
        return Jsonl_Text(h, 2);
    };
    const std::string good = Jsonl_Text(Header(), 2);
    std::string edited = good;
    const std::size_t score = edited.find("\"score\":") + 8;
    edited.replace(score, edited.find(',', score) - score, "12345");
    const Case cases[] = {
        {"empty", "", "no run to resume: the file is empty"},
        {"no contest line", good.substr(good.find('\n') + 1), "line 1 is no \"contest\" line"},
        {"build", with([](auto& h) { h.build = "b2"; }), "another build of quarn_batch"},
        {"shard", with([](auto& h) { h.shards = 2; }), "a part of a sharded contest"},
        {"way", with([](auto& h) { h.way = "in-process"; }),
         "flown in-process, this run is refereed"},
        {"max flight", with([](auto& h) { h.max_steps = 100; }), "another --max-flight"},
        {"seeds", with([](auto& h) {
             h.seeds = {5, 6, 8};
         }),
         "its map list differs"},
        {"names", with([](auto& h) { h.pilot_names[1] = "B"; }), "its pilots differ"},
        {"contents", with([](auto& h) { h.pilot_hashes[0] = std::string(64, '7'); }),
         "pilot files have other contents"},
        {"edited row", edited, "does not follow from the row's end"},
    };
    for (const Case& c : cases) {
        Resume_Point point;
        std::string error;
        EXPECT_FALSE(
            Batch::Read_Resume_Text("rows.jsonl", c.text, Header(), Planned(), &point, &error))
            << c.what;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.rfind("rows.jsonl: ", 0), 0u) << error;
    }
}

}  // namespace
