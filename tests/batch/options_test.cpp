// The command line: what each option sets, and every kind of bad argument refused with a
// message that names it.
#include <gtest/gtest.h>

#include "batch/batch_options.h"

namespace {

using Batch::Options;

// Runs argument lists through the batch program's option parser and checks the values set and the
// messages for refused arguments. Parse puts a program name in front, since the parser expects a
// full argument vector, so the tests list just what a user would type. Refusals are checked by
// searching the message for the offending text, which leaves the rest of the wording free. The
// last test skips the parser: it calls Resolve_Shard with a lookup function that reads a table in
// place of the real environment.
bool Parse(std::vector<std::string> arguments, Options* options, std::string* error) {
    arguments.insert(arguments.begin(), "quarn_batch");
    return Batch::Parse_Options(arguments, options, error);
}

TEST(Batch_Options, Defaults_And_Every_Option) {
    Options o;
    std::string error;
    ASSERT_TRUE(Parse({}, &o, &error)) << error;
    EXPECT_EQ(o.map_source, Batch::Map_Source::Run_Directory_List);
    EXPECT_EQ(o.report, "results.txt");
    EXPECT_DOUBLE_EQ(o.max_flight, 300.0);
    EXPECT_DOUBLE_EQ(o.tick_timeout, 10.0);
    EXPECT_EQ(o.jobs, 0);

    ASSERT_TRUE(Parse({"--dir",
                       "d",
                       "--seeds=1-3,-7",
                       "--pilots",
                       "a.so,b.so",
                       "--report=r.txt",
                       "--csv",
                       "c.csv",
                       "--jsonl",
                       "j.jsonl",
                       "--max-flight",
                       "2.5",
                       "--tick-timeout=0.5",
                       "--jobs",
                       "3",
                       "--strict",
                       "--quiet",
                       "--random-seed",
                       "-1",
                       "--shard",
                       "1/4"},
                      &o, &error))
        << error;
    EXPECT_EQ(o.dir, "d");
    EXPECT_EQ(o.seeds, (std::vector<std::int32_t>{1, 2, 3, -7}));
    EXPECT_EQ(o.pilots, (std::vector<std::string>{"a.so", "b.so"}));
    EXPECT_EQ(o.report, "r.txt");
    EXPECT_TRUE(o.report_given);
    EXPECT_EQ(o.csv, "c.csv");
    EXPECT_EQ(o.jsonl, "j.jsonl");
    EXPECT_DOUBLE_EQ(o.max_flight, 2.5);
    EXPECT_DOUBLE_EQ(o.tick_timeout, 0.5);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_TRUE(o.strict && o.quiet && o.random_seed_given);
    EXPECT_EQ(o.random_seed, 0xFFFFFFFFu);
    EXPECT_TRUE(o.shard.enabled);
    EXPECT_EQ(o.shard.index, 1);
    EXPECT_EQ(o.shard.count, 4);

    ASSERT_TRUE(
        Parse({"merge", "--report", "all.txt", "--key", "k", "a.jsonl", "b.jsonl"}, &o, &error));
    EXPECT_TRUE(o.merge);
    EXPECT_EQ(o.key_file, "k");
    EXPECT_EQ(o.parts, (std::vector<std::string>{"a.jsonl", "b.jsonl"}));
}

TEST(Batch_Options, Bad_Arguments_Are_Named) {
    struct Case {
        std::vector<std::string> arguments;
        const char* named;  // the message must contain this
    };
    const Case cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"stray"}, "stray"},
        {{"--seeds"}, "--seeds needs a value"},
        {{"--seeds", "5-1"}, "5-1"},
        {{"--seeds", "1,,2"}, "\"\""},
        {{"--seeds", "2147483648"}, "2147483648"},
        {{"--seeds", "1", "--maps", "m.txt"}, "--maps"},
        {{"--jobs", "0"}, "--jobs 0"},
        {{"--jobs", "two"}, "--jobs two"},
        {{"--max-flight", "0"}, "--max-flight 0"},
        {{"--max-flight", "-3"}, "--max-flight -3"},
        {{"--tick-timeout", "nan"}, "--tick-timeout nan"},
        {{"--shard", "4/4"}, "--shard 4/4"},
        {{"--shard", "1"}, "--shard 1"},
        {{"--shard-count", "3"}, "--shard-count"},
        {{"--pilots", "../x.so"}, "../x.so"},
        {{"--strict=yes"}, "--strict takes no value"},
        {{"--in-process", "--jobs", "4"}, "--in-process"},
        {{"merge"}, "part files"},
        {{"merge", "--seeds", "1", "a.jsonl"}, "--seeds"},
        {{"--key", ""}, "--key : needs a key file"},
        {{"--key", "k", "--in-process"}, "a pilot that is not sandboxed can read the key file"},
        {{"--unsandboxed", "--key=k"}, "a pilot that is not sandboxed can read the key file"},
        {{"check", "--key", "k", "a.so"}, "check writes no part"},
        {{"--shard", "auto", "--sqlite", "r.db"}, "parts meet in merge, not in a database"},
        {{"--sqlite="}, "--sqlite : needs a file"},
        {{"--resume"}, "--resume goes on from the interrupted run's --jsonl file"},
        {{"--resume", "--jsonl", "p.jsonl", "--shard", "0/2"}, "a shard cut short is flown again"},
        {{"merge", "--resume", "a.jsonl"}, "--resume"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, &o, &error)) << c.arguments[0];
        EXPECT_NE(error.find(c.named), std::string::npos) << "message: " << error;
    }
}

TEST(Batch_Options, Shard_From_The_Scheduler) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> environment;
        // The shard count given as an option, for a scheduler that tells the index but not the
        // count; 0 stands for not given.
        int count_option;
        bool ok;
        int index;
        int count;
    };
    // Static so that the lookup lambda can use it without a capture, which keeps the lambda
    // convertible to a plain function pointer.
    static std::vector<std::pair<const char*, const char*>> current;
    // The index is the task number less the lowest one: task 4 with minimum 1 gives 3 of 4, and
    // task 2 without a minimum stays 2. Task 5 of 4 lies outside the range, and a lone completion
    // index has no count, so both are refused.
    const Case cases[] = {
        {{{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, true, 2, 4},
        // --array=1-4 numbers its tasks from 1.
        {{{"SLURM_ARRAY_TASK_ID", "4"},
          {"SLURM_ARRAY_TASK_COUNT", "4"},
          {"SLURM_ARRAY_TASK_MIN", "1"}},
         0,
         true,
         3,
         4},
        {{{"JOB_COMPLETION_INDEX", "1"}}, 3, true, 1, 3},
        {{{"JOB_COMPLETION_INDEX", "1"}}, 0, false, 0, 0},
        {{{"SLURM_ARRAY_TASK_ID", "5"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, false, 0, 0},
        {{{"SLURM_ARRAY_TASK_ID", "x"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, false, 0, 0},
        {{}, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        current = c.environment;
        Batch::Shard shard;
        shard.enabled = true;
        shard.from_environment = true;
        shard.count_option = c.count_option;
        std::string error;
        const bool ok = Batch::Resolve_Shard(
            &shard,
            [](const char* name) -> const char* {
                // Compares the text of the names, not the pointers, and gives null for a name that
                // is not in the row, as getenv does for an unset variable.
                for (const auto& [key, value] : current)
                    if (std::string(key) == name) return value;
                return nullptr;
            },
            &error);
        EXPECT_EQ(ok, c.ok) << error;
        // Index and count are compared for accepted rows alone; the zeros in the refused rows are
        // fillers.
        if (ok) {
            EXPECT_EQ(shard.index, c.index);
            EXPECT_EQ(shard.count, c.count);
        } else {
            EXPECT_NE(error.find("--shard auto"), std::string::npos) << error;
        }
    }
}

}  // namespace
