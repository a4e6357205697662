// Whole contests on the headless program, each in a scratch copy of the run directory: the
// program ends by itself with status 0 and leaves the report a contest of those maps and
// pilots must give.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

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

// SIGTERM or SIGINT ends the contest after the frame in progress with 128 + the signal: the
// maps finished so far stay in the report, and there is no running total.
TEST(Headless_Contest, A_Termination_Signal_Ends_With_128_Plus_The_Signal) {
    for (const int signal : {SIGTERM, SIGINT}) {
        std::string error;
        const std::string dir =
            Make_Run_Directory("signal_" + std::to_string(signal), {}, "42\n42\n42\n42\n", &error);
        ASSERT_FALSE(dir.empty()) << error;
        Child_Process child;
        ASSERT_TRUE(child.Start({Program}, dir, dir + "/stdout.txt", dir + "/stderr.txt"));
        Report report;
        for (int i = 0; i < 200 && report.maps.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Read_Report(Read_File(dir + "/results.txt"), &report, &error);
        }
        ASSERT_EQ(report.maps.size(), 1u) << Run_Output(dir);
        ASSERT_TRUE(child.Send_Signal(signal));
        ASSERT_TRUE(child.Wait(10.0)) << Run_Output(dir);
        EXPECT_TRUE(child.Exited_Normally() && child.Exit_Status() == 128 + signal)
            << child.Describe() << Run_Output(dir);
        ASSERT_TRUE(Read_Report(Read_File(dir + "/results.txt"), &report, &error)) << error;
        EXPECT_GE(report.maps.size(), 1u);
        EXPECT_FALSE(report.has_running_total);
        EXPECT_FALSE(Has_Sanitizer_Report(Read_File(dir + "/stderr.txt"))) << Run_Output(dir);
    }
}

// A pilot whose Tick never returns: one signal early in the call asks politely and is not
// enough, a second one ends the process at once; a single one after two seconds in the call
// ends it at once too. Times count from the moment the pilot's Tick has begun.
TEST(Headless_Contest, A_Hung_Pilot_Cannot_Outlast_The_Signals) {
    const struct {
        const char* name;
        std::vector<std::pair<double, int>> signals;  // seconds into the Tick, signal
        int status;
    } cases[] = {{"second_signal", {{0.2, SIGINT}, {0.7, SIGINT}}, 128 + SIGINT},
                 {"late_signal", {{2.7, SIGTERM}}, 128 + SIGTERM}};
    for (const auto& c : cases) {
        std::string error;
        const std::string dir =
            Make_Run_Directory(std::string("hung_") + c.name, {}, "42\n", &error);
        ASSERT_FALSE(dir.empty()) << error;
        std::filesystem::copy_file(std::string(QUARN_E2E_PILOT_DIR) + "/e2e_pilot_hang.so",
                                   dir + "/hang.so");
        Child_Process child;
        ASSERT_TRUE(child.Start({Program}, dir, dir + "/stdout.txt", dir + "/stderr.txt"));
        for (int i = 0; i < 400 && !std::filesystem::exists(dir + "/ticking"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_TRUE(std::filesystem::exists(dir + "/ticking")) << c.name << Run_Output(dir);
        double at = 0.0;
        for (const auto& [when, signal] : c.signals) {
            std::this_thread::sleep_for(std::chrono::duration<double>(when - at));
            at = when;
            ASSERT_TRUE(child.Send_Signal(signal)) << c.name << " " << child.Describe();
        }
        ASSERT_TRUE(child.Wait(5.0)) << c.name << Run_Output(dir);
        EXPECT_TRUE(child.Exited_Normally() && child.Exit_Status() == c.status)
            << c.name << ": " << child.Describe() << Run_Output(dir);
    }
}

}  // namespace
