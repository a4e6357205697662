// The contest pages' files: where the map pages go and what of a pilot log shows on hover.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "batch/contest_page.h"

namespace {

TEST(Contest_Page_Files, Map_Page_Folder_Beside_The_Front_Page) {
    const std::pair<std::string, std::string> cases[] = {
        {"page.html", "page-maps"},
        {"out/contest.html", "out/contest-maps"},
        {"out.d/contest", "out.d/contest-maps"},
        {"dir/.hidden", "dir/.hidden-maps"},
    };
    for (const auto& [page, folder] : cases) EXPECT_EQ(Batch::Map_Page_Folder(page), folder);
    EXPECT_EQ(Batch::Pilot_Logs_Beside("out/contest.html"), "out/pilot-logs");
    EXPECT_EQ(Batch::Pilot_Logs_Beside("contest.html"), "./pilot-logs");
}

// The last lines, within the byte limit (a line cut by it is left out), valid UTF-8; nothing
// for a file that is not there.
TEST(Contest_Page_Files, Log_Tail_Takes_The_Last_Whole_Lines) {
    const std::string dir = testing::TempDir() + "/quarn_log_tail";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/pilot.log";
    std::ofstream(file) << "one\ntwo\nthree\nfour\nfive\n";
    EXPECT_EQ(Batch::Log_Tail(file, 2, 600), "four\nfive");
    EXPECT_EQ(Batch::Log_Tail(file, 10, 600), "one\ntwo\nthree\nfour\nfive");
    EXPECT_EQ(Batch::Log_Tail(file, 10, 12), "four\nfive") << "\"three\" cut by the limit";
    std::ofstream(file) << std::string(5000, 'x') << "\nend \xFF\n";
    EXPECT_EQ(Batch::Log_Tail(file, 3, 600), "end \xEF\xBF\xBD");
    EXPECT_EQ(Batch::Log_Tail(dir + "/missing.log", 3, 600), "");
}

}  // namespace
