// Whole contests on the headless program, each in a scratch copy of the run directory: the
// program ends by itself with status 0 and leaves the report a contest of those maps and
// pilots must give.
#include <gtest/gtest.h>

#include "support/contest_checks.h"
#include "support/program_run.h"
#include "support/report_reader.h"

namespace {

using namespace E2E;

const char Program[] = "./quarn_lander_headless";

// Starts the headless program in `dir` and waits for it to end by itself.
void Run_To_End(const std::string& dir, double limit_seconds, Child_Process* child) {
    ASSERT_TRUE(child->Start({Program}, dir, dir + "/stdout.txt", dir + "/stderr.txt"));
    ASSERT_TRUE(child->Wait(limit_seconds))
        << "still running after " << limit_seconds << " s" << Run_Output(dir);
    ASSERT_TRUE(child->Exited_Normally() && child->Exit_Status() == 0)
        << child->Describe() << Run_Output(dir);
    EXPECT_FALSE(Has_Sanitizer_Report(Read_File(dir + "/stderr.txt"))) << Run_Output(dir);
}

// No pilots: every map ends three seconds of frame time after it started, so three maps take
// about nine seconds, and the report holds three empty sections and an empty running total.
TEST(Headless_Contest, Three_Maps_Without_Pilots_End_After_Nine_Seconds) {
    std::string error;
    const std::string dir = Make_Run_Directory("three_empty_maps", {}, "42\nrandom\n42\n", &error);
    ASSERT_FALSE(dir.empty()) << error;
    Child_Process child;
    Run_To_End(dir, 60.0, &child);
    // Frame time is counted in real time; a loaded machine can only make it longer.
    EXPECT_GE(child.Seconds_Run(), 8.9);
    EXPECT_LE(child.Seconds_Run(), 30.0);
    Expect_Empty_Contest_Report(Read_File(dir + "/results.txt"));
}

// The shipped pilots over two caves (seeds whose longest flight is short, so the whole
// contest takes under a minute): a section per map with a block per lander in file-name
// order, scores that are the sums of their terms, and a running total of those scores.
TEST(Headless_Contest, Shipped_Pilots_Are_Scored_Per_Map_And_In_The_Running_Total) {
    std::string error;
    const std::string dir =
        Make_Run_Directory("shipped_pilots", Shipped_Pilots(), "27\n19\n", &error);
    ASSERT_FALSE(dir.empty()) << error;
    Child_Process child;
    Run_To_End(dir, 180.0, &child);

    const std::string text = Read_File(dir + "/results.txt");
    Report report;
    ASSERT_TRUE(Read_Report(text, &report, &error)) << error << "\n" << text;
    ASSERT_EQ(report.maps.size(), 2u) << text;
    EXPECT_EQ(report.maps[0].seed, 27);
    EXPECT_EQ(report.maps[1].seed, 19);
    for (const Map_Section& map : report.maps) EXPECT_FALSE(map.skipped);
    const std::vector<std::string> names = {"Autopilot", "Dropstone", "Hoverfly"};
    Expect_Blocks_In_File_Name_Order(report, Shipped_Pilots(), names);
    Expect_Scores_Are_Their_Terms(report);
    Expect_Running_Total_Sums(report, names);
}

}  // namespace
