// The windowed program and the batch runner fly the same contest: quarn_lander on a virtual X
// display and quarn_batch in process, with one worker and with four give the same report once
// the measured update times are masked. One pilot's file name holds an escape sequence, a
// bell and a line end, which both show as spaces. Run under xvfb-run with Mesa's software
// OpenGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/contest_checks.h"
#include "support/program_run.h"
#include "support/report_reader.h"

namespace {

using namespace E2E;

std::string Masked(const std::string& report) {
    static const std::regex time("Longest Update Time:\t[0-9.]+ms");
    return std::regex_replace(report, time, "Longest Update Time:\t#ms");
}

TEST(Window_And_Batch, Fly_The_Same_Contest) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run (no DISPLAY)";
    std::string error;
    // Two caves whose longest flight is short: the window's contest takes about a minute.
    const std::string dir =
        Make_Run_Directory("window_and_batch", Shipped_Pilots(), "27\n19\n", &error);
    ASSERT_FALSE(dir.empty()) << error;
    std::error_code ec;
    std::filesystem::rename(dir + "/dropstone.so", dir + "/drop\x1b[2J\x1b]0;owned\x07\nstone.so",
                            ec);
    ASSERT_FALSE(ec) << ec.message();

    Child_Process window;
    ASSERT_TRUE(window.Start({"./quarn_lander"}, dir, dir + "/stdout.txt", dir + "/stderr.txt",
                             Windowed_Program_Environment()));
    ASSERT_TRUE(window.Wait(240.0)) << "still running" << Run_Output(dir);
    ASSERT_TRUE(window.Exited_Normally() && window.Exit_Status() == 0)
        << window.Describe() << Run_Output(dir);
    const std::string expected = Read_File(dir + "/results.txt");
    Report report;
    ASSERT_TRUE(Read_Report(expected, &report, &error)) << error << "\n" << expected;
    ASSERT_EQ(report.maps.size(), 2u);
    ASSERT_TRUE(report.has_running_total);
    EXPECT_NE(expected.find("Lander:\tDropstone (drop [2J ]0;owned  stone.so)\n"),
              std::string::npos)
        << expected;
    EXPECT_EQ(expected.find_first_of("\x1b\x07"), std::string::npos) << expected;

    const std::vector<std::vector<std::string>> ways = {
        {"--jobs", "1"}, {"--jobs", "4"}, {"--in-process"}};
    for (const std::vector<std::string>& way : ways) {
        std::vector<std::string> argv = {"./quarn_batch", "--quiet", "--report", "batch.txt"};
        argv.insert(argv.end(), way.begin(), way.end());
        Child_Process batch;
        ASSERT_TRUE(batch.Start(argv, dir, dir + "/batch_out.txt", dir + "/batch_err.txt"));
        ASSERT_TRUE(batch.Wait(120.0)) << way[0];
        ASSERT_EQ(batch.Exit_Status(), 0) << Read_File(dir + "/batch_err.txt");
        EXPECT_EQ(Masked(Read_File(dir + "/batch.txt")), Masked(expected)) << way[0];
    }
}

}  // namespace
