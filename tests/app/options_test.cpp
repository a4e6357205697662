// The live program's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_options.h"

namespace {

using Orvane::App_Options;
using Orvane::Map_Choice;

// The parser takes a whole command line and passes over element 0, so a program name has to go in
// first; without it the first real argument would take that place. The vector is a copy, so the
// insertion does not reach the caller.
bool Parse(std::vector<std::string> arguments, App_Options* options, std::string* error) {
    arguments.insert(arguments.begin(), "quarn_lander");
    return Orvane::Parse_App_Options(arguments, options, error);
}

TEST(App_Options, No_Arguments_Keep_The_Contest_Of_The_Working_Directory) {
    App_Options options;
    std::string error;
    ASSERT_TRUE(Parse({}, &options, &error)) << error;
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.maps, Map_Choice::Map_List);
    EXPECT_TRUE(options.dir.empty());
    EXPECT_TRUE(options.pilots.empty());
    EXPECT_TRUE(options.seeds.empty());
}

TEST(App_Options, Reads_What_To_Fly) {
    App_Options options;
    std::string error;
    ASSERT_TRUE(Parse({"--seed", "-7", "--pilots=b.so,a.so", "--dir", "arena"}, &options, &error))
        << error;
    // The value "-7" starts with a dash and still counts as the value of --seed, not as another
    // option.
    EXPECT_EQ(options.maps, Map_Choice::Seeds);
    EXPECT_EQ(options.seeds, (std::vector<std::int32_t>{-7}));
    EXPECT_EQ(options.pilots, (std::vector<std::string>{"b.so", "a.so"}));
    EXPECT_EQ(options.dir, "arena");

    // The same options object is parsed into again. The list expected below holds no -7, so a
    // parse has to replace the seeds of the one before, and the earlier --seed does not clash with
    // this --seeds.
    ASSERT_TRUE(Parse({"--seeds", "3-5,-2--1,9"}, &options, &error)) << error;
    // In "-2--1" the first dash is a sign, the second divides the range and the third is a sign
    // again, which gives -2 and -1. The items stay in the order written.
    EXPECT_EQ(options.seeds, (std::vector<std::int32_t>{3, 4, 5, -2, -1, 9}));
    ASSERT_TRUE(
        Parse({"--maps=lists/short.txt", "--pilots", "a.so", "--pilots", "b.so"}, &options, &error))
        << error;
    EXPECT_EQ(options.maps, Map_Choice::List_File);
    EXPECT_EQ(options.maps_file, "lists/short.txt");
    // A repeated --pilots adds to the list, unlike a repeated --seed, which the next test expects
    // to be refused.
    EXPECT_EQ(options.pilots, (std::vector<std::string>{"a.so", "b.so"}));

    // 256 maps are what the program's schedule holds.
    ASSERT_TRUE(Parse({"--seeds", "1-256"}, &options, &error)) << error;
    EXPECT_EQ(options.seeds.size(), 256u);
    // Both ends of the 32-bit range are accepted; 2147483648, one higher, is among the refusals
    // below.
    ASSERT_TRUE(Parse({"--seeds", "2147483647,-2147483648"}, &options, &error)) << error;

    // A later --help does not excuse a bad value before it.
    EXPECT_FALSE(Parse({"--seed", "x", "--help"}, &options, &error));
    ASSERT_TRUE(Parse({"--help", "--seed", "3"}, &options, &error)) << error;
    EXPECT_TRUE(options.help);
}

TEST(App_Options, Refuses_Bad_Arguments_Naming_Them) {
    struct Bad_Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Messages quote the value as given, so " 7" leaves two spaces after --seed. The limit of 256
    // counts all ranges together: 1-200 gives 200 seeds and 300-356 gives 57, 257 in all. The full
    // 32-bit range holds 4294967296 seeds, a count that itself does not fit in 32 bits.
    const Bad_Case cases[] = {
        {{"7"}, "unexpected argument \"7\" (see --help)"},
        {{"-h"}, "unexpected argument \"-h\" (see --help)"},
        {{"--"}, "unexpected argument \"--\" (see --help)"},
        {{"--sed", "7"}, "unknown option \"--sed\" (see --help)"},
        {{"--seed"}, "--seed needs a value"},
        {{"--help=1"}, "--help takes no value"},
        {{"--seed", "7x"}, "--seed 7x: needs one 32-bit seed (see --seeds)"},
        {{"--seed", " 7"}, "--seed  7: needs one 32-bit seed (see --seeds)"},
        {{"--seed", "2147483648"}, "--seed 2147483648: needs one 32-bit seed (see --seeds)"},
        {{"--seed", "1", "--seed", "2"}, "--seed 2: give only one of --seed, --seeds and --maps"},
        {{"--maps", "a.txt", "--seeds", "1"},
         "--seeds 1: give only one of --seed, --seeds and --maps"},
        {{"--seeds", "5-3"}, "--seeds 5-3: range \"5-3\" runs backwards"},
        {{"--seeds", "1,,2"}, "--seeds 1,,2: \"\" is not a 32-bit seed"},
        {{"--seeds", "1-x"}, "--seeds 1-x: \"1-x\" is not a range of 32-bit seeds"},
        {{"--seeds", "1-257"}, "--seeds 1-257: more than 256 maps"},
        {{"--seeds", "1-200,300-356"}, "--seeds 1-200,300-356: more than 256 maps"},
        {{"--seeds", "-2147483648-2147483647"},
         "--seeds -2147483648-2147483647: more than 256 maps"},
        {{"--seeds="}, "--seeds : no seed given"},
        {{"--maps="}, "--maps : needs a file"},
        {{"--dir="}, "--dir : needs a directory"},
        {{"--pilots", "a.so,"}, "--pilots a.so,: an empty pilot name"},
        {{"--pilots", "../a.so"},
         "--pilots ../a.so: pilots are file names of the run directory (use --dir)"},
        {{"--pilots", "a.so,b.so,a.so"}, "--pilots a.so,b.so,a.so: a.so is named twice"},
    };
    for (const Bad_Case& c : cases) {
        // Fresh objects for each case, so a message left by the previous one cannot match.
        App_Options options;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, &options, &error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
