// The map plan: a list is read as the program reads it, "random" lines are drawn in schedule
// order from one seeding, and lines read loosely are named with line number and seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "batch/map_plan.h"
#include "contest/map_schedule.h"

namespace {

std::string Write_List(const std::string& name, const std::string& text) {
    const std::string path = std::string(::testing::TempDir()) + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(Batch_Map_Plan, Strict_Seed_Lines) {
    const std::pair<const char*, bool> cases[] = {
        {"42\n", true},          {"-7\n", true},      {"+5", true},     {"2147483647\n", true},
        {"-2147483648\n", true}, {"7\r\n", true},     {"\n", false},    {"#comment\n", false},
        {"abc\n", false},        {"RANDOM\n", false}, {"1.5\n", false}, {"2147483648\n", false},
        {" 42\n", false},        {"42 \n", false},    {"-\n", false},
    };
    for (const auto& [line, strict] : cases)
        EXPECT_EQ(Batch::Is_Strict_Seed_Line(line), strict) << line;
}

TEST(Batch_Map_Plan, Reads_As_The_Program_Does_And_Names_Loose_Lines) {
    const std::string path =
        Write_List("plan.txt", "42\nrandom\n\nabc\nrandom\n99999999999\nRANDOM\n-3\n");
    Batch::Options options;
    options.map_source = Batch::Map_Source::List_File;
    options.maps_file = path;
    Batch::Map_Plan plan;
    std::string error;
    ASSERT_TRUE(Batch::Plan_Maps(options, "", 1234u, &plan, &error)) << error;

    // The program's own reader with the same seeding gives the same schedule.
    Game_State::Map_Schedule program;
    Game_State::Read_Map_Schedule(path.c_str(), &program, 1234u, {});
    ASSERT_EQ(plan.seeds.size(), static_cast<std::size_t>(program.count));
    for (int i = 0; i < program.count; ++i) EXPECT_EQ(plan.seeds[i], program.seeds[i]);
    EXPECT_TRUE(plan.has_random);
    EXPECT_EQ(plan.random_seed, 1234u);

    ASSERT_EQ(plan.notes.size(), 4u);
    EXPECT_NE(plan.notes[0].find("line 3: \"\""), std::string::npos) << plan.notes[0];
    EXPECT_NE(plan.notes[0].find("read as seed 0"), std::string::npos) << plan.notes[0];
    EXPECT_NE(plan.notes[1].find("line 4: \"abc\""), std::string::npos) << plan.notes[1];
    EXPECT_NE(plan.notes[2].find("line 6"), std::string::npos) << plan.notes[2];
    EXPECT_NE(plan.notes[2].find("seed " + std::to_string(program.seeds[5])), std::string::npos);
    EXPECT_NE(plan.notes[3].find("line 7: \"RANDOM\""), std::string::npos) << plan.notes[3];

    options.strict = true;
    EXPECT_FALSE(Batch::Plan_Maps(options, "", 1234u, &plan, &error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    EXPECT_NE(error.find("--strict"), std::string::npos) << error;
}

TEST(Batch_Map_Plan, Empty_Missing_And_Overlong_Lists) {
    Batch::Options options;
    Batch::Map_Plan plan;
    std::string error;

    // The run directory's list missing or empty: one random map, as the program flies it.
    ASSERT_TRUE(Batch::Plan_Maps(options, Write_List("empty.txt", ""), 5u, &plan, &error));
    EXPECT_EQ(plan.seeds.size(), 1u);
    EXPECT_TRUE(plan.has_random);
    ASSERT_EQ(plan.notes.size(), 1u);
    EXPECT_NE(plan.notes[0].find("no line"), std::string::npos);
    ASSERT_TRUE(Batch::Plan_Maps(options, "/nonexistent/map_list.txt", 5u, &plan, &error));
    EXPECT_EQ(plan.seeds.size(), 1u);

    // Named with --maps, a missing file is a bad argument.
    options.map_source = Batch::Map_Source::List_File;
    options.maps_file = "/nonexistent/maps.txt";
    EXPECT_FALSE(Batch::Plan_Maps(options, "", 5u, &plan, &error));
    EXPECT_NE(error.find("--maps /nonexistent/maps.txt"), std::string::npos) << error;

    // 300 lines: a batch contest flies every one (the program keeps 256), its random lines
    // past the 256th drawing on from the same generator, its loose lines named.
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += i == 10 || i == 280 ? "random\n" : std::to_string(i) + "\n";
    text[text.rfind("299")] = 'x';
    options.maps_file = Write_List("long.txt", text);
    ASSERT_TRUE(Batch::Plan_Maps(options, "", 5u, &plan, &error));
    ASSERT_EQ(plan.seeds.size(), 300u);
    EXPECT_EQ(plan.seeds[255], 255);
    EXPECT_EQ(plan.seeds[298], 298);
    EXPECT_EQ(plan.seeds[299], 0) << "\"x99\" reads as 0";
    ASSERT_EQ(plan.notes.size(), 1u);
    EXPECT_NE(plan.notes[0].find("line 300: \"x99"), std::string::npos) << plan.notes[0];
    Batch::Map_Plan again;
    ASSERT_TRUE(Batch::Plan_Maps(options, "", 5u, &again, &error));
    EXPECT_EQ(again.seeds, plan.seeds) << "the random draws come again from --random-seed";
    EXPECT_NE(plan.seeds[280], plan.seeds[10]);
}

}  // namespace
