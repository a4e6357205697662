// Reading config.txt and the title.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "app/app_config.h"
#include "support/temp_dir.h"

namespace {

using Orvane::App_Config;
using Orvane::Read_Config;

// One config text and the size expected from it. The rows share one loop, so name is what tells a
// failing row from the others.
struct Config_Case {
    const char* name;
    std::string contents;
    int width;
    int height;
};

// Nothing is written into the new directory, so the path names no file. A null path must give the
// default width as well.
TEST(Read_Config, Missing_File_Keeps_The_Defaults) {
    Temp_Dir dir;
    const App_Config config = Read_Config(dir.File("config.txt").c_str());
    EXPECT_EQ(config.width, 1280);
    EXPECT_EQ(config.height, 800);
    EXPECT_EQ(Read_Config(nullptr).width, 1280);
}

TEST(Read_Config, Reads_The_Resolution_Line_By_Line) {
    const std::string long_tail(281, ' ');
    // Width and height are judged separately. Without an x the height keeps its earlier value, so
    // 1024X768 gives 1024 and the default 800; with an x but no digits, the number counts as 0 and
    // replaces the default.
    const Config_Case cases[] = {
        {"plain", "resolution=1024x768\n", 1024, 768},
        {"no final newline", "resolution=1024x768", 1024, 768},
        {"windows line end", "resolution=1024x768\r\n", 1024, 768},
        {"empty file", "", 1280, 800},
        {"capital R is another key", "Resolution=1024x768\n", 1280, 800},
        {"blanks around the equals sign", "resolution = 1024x768\n", 1280, 800},
        {"blank before the equals sign", "resolution =1024x768\n", 1280, 800},
        // The values are read like atoi does: leading blanks skipped.
        {"blanks after the equals sign", "resolution= 1024x 768\n", 1024, 768},
        {"the last line wins", "resolution=800x600\nresolution=1024x768\n", 1024, 768},
        {"other lines ignored", "# window\nfullscreen=1\nresolution=640x480\nvsync=0\n", 640, 480},
        {"letters read as 0", "resolution=abcx600\n", 0, 600},
        {"no digits at all", "resolution=x\n", 0, 0},
        {"negative and zero taken as they are", "resolution=-5x0\n", -5, 0},
        {"upper-case X is not the separator", "resolution=1024X768\n", 1024, 800},
        {"no x keeps the height", "resolution=1024\n", 1024, 800},
        {"no x keeps an earlier height", "resolution=800x600\nresolution=1024\n", 1024, 600},
        {"no equals sign", "resolution\n", 1280, 800},
        {"no equals sign at end of file", "resolution=640x480\nresolution", 640, 480},
        {"only the first x splits", "resolution=10x20x30\n", 10, 20},
        {"out of range saturates", "resolution=99999999999x-99999999999\n", INT_MAX, INT_MIN},
        // A 300-character line comes in two pieces of its own: the first holds the values.
        {"300-character line", "resolution=1024x768" + long_tail + "\n", 1024, 768},
        // ... and a key that starts 255 characters into a line is read as a line of its own.
        {"key in the second piece", std::string(255, 'a') + "resolution=640x480\n", 640, 480},
    };
    for (const Config_Case& c : cases) {
        // A new directory for each row keeps one row's file from reaching the next.
        Temp_Dir dir;
        const App_Config config = Read_Config(dir.Write("config.txt", c.contents).c_str());
        // EXPECT rather than ASSERT, so a wrong width still lets the height and the later rows be
        // checked.
        EXPECT_EQ(config.width, c.width) << c.name;
        EXPECT_EQ(config.height, c.height) << c.name;
    }
}

// The window's place: "position=<x>,<y>", read by the same rules as the resolution line.
TEST(Read_Config, Reads_The_Window_Position) {
    // The same shape as Config_Case, for the window's place; a 100 in a row is a default that must
    // have survived.
    struct Position_Case {
        const char* name;
        std::string contents;
        int x;
        int y;
    };
    // The separator here is the comma. In "40x50" the number ends at the x and no comma follows,
    // so x becomes 40 and y stays 100.
    const Position_Case cases[] = {
        {"no position line", "resolution=1024x768\n", 100, 100},
        {"plain", "position=0,0\n", 0, 0},
        {"beside the resolution", "resolution=1024x768\nposition=20,30\n", 20, 30},
        {"negative taken as it is", "position=-1280,5\r\n", -1280, 5},
        {"no comma keeps y", "position=40\n", 40, 100},
        {"x is not its separator", "position=40x50\n", 40, 100},
        {"the last line wins", "position=1,2\nposition=3,4", 3, 4},
        {"capital P is another key", "Position=1,2\n", 100, 100},
    };
    for (const Position_Case& c : cases) {
        Temp_Dir dir;
        const App_Config config = Read_Config(dir.Write("config.txt", c.contents).c_str());
        EXPECT_EQ(config.x, c.x) << c.name;
        EXPECT_EQ(config.y, c.y) << c.name;
    }
    // The loop checks the place alone, so the size needs a config of its own, one without a
    // resolution line to set it.
    Temp_Dir dir;
    const App_Config both = Read_Config(dir.Write("config.txt", "position=7,8\n").c_str());
    EXPECT_EQ(both.width, 1280);  // a position line leaves the size alone
    EXPECT_EQ(both.height, 800);
}

TEST(Load_Title, Is_The_Program_Name) {
    char title[Orvane::Title_Capacity];
    // Filling the buffer with a non-zero letter makes the test depend on Load_Title writing the
    // terminating zero itself; in an unfilled array a stray zero could hide that it was left out.
    std::memset(title, 'z', sizeof title);
    Orvane::Load_Title(title);
    EXPECT_STREQ(title, "Quarn Lander");
}

}  // namespace
