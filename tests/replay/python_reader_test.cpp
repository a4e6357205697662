// The format description is what the files hold: the Python reader of docs/replay-format.md
// (scripts/read_replay.py, the same text) reads a replay written by the harness.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "replay/replay_format.h"
#include "support/temp_dir.h"

namespace {

// Writes two replays through the C++ writer, runs the Python script on them in a shell and
// compares its printed text with exact strings. The same replay object serves both rounds: the
// first has no drawing, and the second adds drawing to one lander. The last check ties the
// script's source to the format document, so script, document and writer can only change together.
std::string Read_Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Captures standard output only. A non-zero exit status appends "[failed]", so a script that
// prints the right text and then fails still breaks an exact comparison; if the pipe can't be
// opened the result is empty.
std::string Output_Of(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        if (pclose(pipe) != 0) output += "[failed]";
    }
    return output;
}

TEST(Replay_Python_Reader, Reads_A_Replay_As_The_Document_Describes) {
    Replay::Replay_File replay;
    replay.build_id = "abc";
    replay.seed = 42;
    replay.map_index = 3;
    replay.map_steps = 250;
    for (const char* file : {"autopilot.so", "dropstone.so"}) {
        Replay::Lander_Record lander;
        lander.file_name = file;
        lander.ai_name = file[0] == 'a' ? "Autopilot" : "Dropstone";
        // The autopilot thrusts on steps 0, 3, ... 249, which makes the 84 thrusting steps of 250
        // expected below; dropstone never thrusts in its 17.
        for (std::uint32_t step = 0; step < (file[0] == 'a' ? 250u : 17u); ++step)
            Replay::Append_Step(lander.runs, file[0] == 'a' && step % 3 == 0 ? 1 : 0);
        // The step count is summed from the runs, and must be complete before the next line sizes
        // the hashes from it.
        for (const Replay::Flag_Run& run : lander.runs) lander.steps += run.length;
        lander.hashes.assign(Replay::Hash_Count(lander.steps), 7);
        lander.end.state = file[0] == 'a' ? 2 : 1;
        lander.end.x = 310.0f;
        lander.end.y = 319.0f;
        lander.end.score = 1500.25f;
        replay.landers.push_back(lander);
    }
    Temp_Dir dir;
    std::string error;
    ASSERT_TRUE(Replay::Write_Replay_File(dir.File("map.replay"), replay, &error)) << error;

    const std::string script = std::string(QUARN_SOURCE_DIR) + "/scripts/read_replay.py";
    EXPECT_EQ(Output_Of("python3 " + script + " " + dir.File("map.replay")),
              "seed 42, map 3, 250 steps, build abc\n"
              "autopilot.so 'Autopilot': 250 steps, 84 thrusting, Landed at world (310.00, 319.00) "
              "(y down; pilot frame y 181.00), score 1500.25\n"
              "dropstone.so 'Dropstone': 17 steps, 0 thrusting, Crashed at world (310.00, 319.00) "
              "(y down; pilot frame y 181.00), score 1500.25\n");

    // Version 2: the autopilot's drawing recorded (a line and a text in two steps), cut.
    replay.drawing = true;
    // Only the first lander gets a drawing, so dropstone's line must stay without the "drew in"
    // part.
    Replay::Lander_Record& drawn = replay.landers[0];
    drawn.drawing_recorded = true;
    drawn.drawing_cut = true;
    for (std::uint32_t step : {1u, 250u}) {
        Replay::Drawn_Step d;
        d.step = step;
        d.lines.push_back({1.0f, 2.0f, 3.0f, 4.0f, 0xFF00FF00u, false});
        d.texts.push_back({16.0f, 40.0f, 0.8f, 0xFFFFFFFFu, true, "cruise"});
        drawn.drawing.push_back(d);
    }
    ASSERT_TRUE(Replay::Write_Replay_File(dir.File("drawn.replay"), replay, &error)) << error;
    const std::string drawn_lines = Output_Of("python3 " + script + " " + dir.File("drawn.replay"));
    // The searched text runs from the end of the autopilot's line through the whole of
    // dropstone's.
    EXPECT_NE(drawn_lines.find("score 1500.25, drew in 2 steps (cut)\ndropstone.so 'Dropstone': "
                               "17 steps, 0 thrusting, Crashed at world (310.00, 319.00) (y down; "
                               "pilot frame y 181.00), score 1500.25\n"),
              std::string::npos)
        << drawn_lines;
    // Imports the reader as a module and prints the second drawn step. Python's strings use single
    // quotes because the shell's double quotes enclose the program.
    const std::string last_step =
        Output_Of("python3 -c \"import sys; sys.path.insert(0, '" + std::string(QUARN_SOURCE_DIR) +
                  "/scripts'); from read_replay import read_replay; print(read_replay(open('" +
                  dir.File("drawn.replay") + "', 'rb').read())['landers'][0]['drawing'][1])\"");
    // Colours come back as unsigned decimals (0xFF00FF00 is 4278255360), flags as 0 or 1, and 0.8f
    // shows its 32-bit rounding once widened to Python's double.
    EXPECT_EQ(last_step,
              "(250, [(1.0, 2.0, 3.0, 4.0, 4278255360, 0)], [(16.0, 40.0, "
              "0.800000011920929, 4294967295, 1, 'cruise')])\n");

    // The document shows the script's reader word for word.
    const std::string text = Read_Text(script);
    // Everything before the script's main block; without such a block, find gives npos and the
    // whole text is compared.
    const std::string reader = text.substr(0, text.find("\nif __name__"));
    const std::string document =
        Read_Text(std::string(QUARN_SOURCE_DIR) + "/docs/replay-format.md");
    EXPECT_NE(document.find("```python\n" + reader + "```"), std::string::npos)
        << "docs/replay-format.md no longer shows scripts/read_replay.py's reader";
}

}  // namespace
