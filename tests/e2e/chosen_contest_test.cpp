// The headless program with options (the live program's main is the same): the maps and
// pilots chosen on the command line are the ones flown and reported, and a bad choice is
// refused before anything starts.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/contest_checks.h"
#include "support/program_run.h"
#include "support/report_reader.h"

namespace {

using namespace E2E;

// One seed and one pilot of three, from another directory through --dir; then two seeds of a
// map list named relative to the starting directory. The run directory's own map_list.txt
// (seed 42) is never flown.
TEST(Chosen_Contest, Flies_The_Seeds_And_Pilots_Named) {
    std::string error;
    const std::string dir = Make_Run_Directory("chosen", Shipped_Pilots(), "42\n", &error);
    ASSERT_FALSE(dir.empty()) << error;
    const std::string parent = std::filesystem::path(dir).parent_path().string();
    const std::string name = std::filesystem::path(dir).filename().string();
    const std::string program = dir + "/quarn_lander_headless";

    Program_Output run = Run_To_End(
        {program, "--dir", name, "--seed", "27", "--pilots", "dropstone.so"}, parent, 120.0);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Has_Sanitizer_Report(run.err)) << run.err;
    std::string text = Read_File(dir + "/results.txt");
    Report report;
    ASSERT_TRUE(Read_Report(text, &report, &error)) << error << "\n" << text;
    ASSERT_EQ(report.maps.size(), 1u) << text;
    EXPECT_EQ(report.maps[0].seed, 27);
    ASSERT_EQ(report.maps[0].landers.size(), 1u) << text;
    EXPECT_EQ(report.maps[0].landers[0].file_name, "dropstone.so");

    std::filesystem::remove(dir + "/results.txt");
    {
        std::FILE* list = std::fopen((parent + "/chosen-list.txt").c_str(), "w");
        ASSERT_NE(list, nullptr);
        std::fputs("19\n27\n", list);
        std::fclose(list);
    }
    run = Run_To_End(
        {program, "--dir", name, "--maps", "chosen-list.txt", "--pilots", "dropstone.so"}, parent,
        120.0);
    ASSERT_EQ(run.status, 0) << run.err;
    text = Read_File(dir + "/results.txt");
    ASSERT_TRUE(Read_Report(text, &report, &error)) << error << "\n" << text;
    ASSERT_EQ(report.maps.size(), 2u) << text;
    EXPECT_EQ(report.maps[0].seed, 19);
    EXPECT_EQ(report.maps[1].seed, 27);
}

// A pilot that is no pilot, a missing map list or run directory: status 2, the reason on
// stderr, and no report written.
TEST(Chosen_Contest, A_Bad_Choice_Is_Refused_With_Its_Reason) {
    std::string error;
    const std::string dir = Make_Run_Directory("chosen_bad", {"dropstone.so"}, "42\n", &error);
    ASSERT_FALSE(dir.empty()) << error;
    {
        std::FILE* half = std::fopen((dir + "/half.so").c_str(), "w");
        ASSERT_NE(half, nullptr);
        std::fputs("not a library", half);
        std::fclose(half);
    }
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--pilots", "half.so"},
         "quarn_lander: --pilots: half.so is not a usable pilot: not a "
         "loadable library: ./half.so: "},
        {{"--pilots", "config.txt"}, "config.txt is not a usable pilot: the name does not end"},
        {{"--maps", "no-such-list.txt"}, "no-such-list.txt: No such file or directory"},
        {{"--dir", "no-such-dir"}, "--dir no-such-dir: No such file or directory"},
        {{"--seeds", "9-1"}, "--seeds 9-1: range \"9-1\" runs backwards"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {"./quarn_lander_headless"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const Program_Output run = Run_To_End(argv, dir, 60.0);
        EXPECT_EQ(run.status, 2) << c.says << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir + "/results.txt")) << c.says;
    }
}

}  // namespace
