// The generator against the build: the same file list, and the same bytes when run again.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "media_test_support.h"
#include "tools/media_set.h"

namespace {

// A trailing separator adds no part and an empty text gives an empty list, but two separators in a
// row give an empty part: "a||b" becomes "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// A file that cannot be opened reads as an empty string, so callers must check for that
// themselves.
std::string Read_All(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh directory under the test's temporary folder, removed afterwards.
struct Scratch_Directory {
    std::filesystem::path path;
    // The process id keeps test runs of other build trees on this machine out of the way.
    explicit Scratch_Directory(const char* name)
        : path(std::filesystem::path(testing::TempDir()) /
               (std::string(name) + "_" + std::to_string(getpid()))) {
        // Clears anything left by an earlier process with the same id. The directory is not
        // created here, so the code under test starts from a path that does not exist.
        std::filesystem::remove_all(path);
    }
    ~Scratch_Directory() { std::filesystem::remove_all(path); }
};

TEST(Media_Set, Build_And_Generator_List_The_Same_Files) {
    std::vector<std::string> built = Split(QUARN_MEDIA_FILES, '|');
    std::vector<std::string> generated = Quarn_Tools::Media_Set_Files();
    // Sorting makes the comparison independent of order and puts equal names side by side, which
    // adjacent_find needs to spot a duplicate.
    std::sort(built.begin(), built.end());
    std::sort(generated.begin(), generated.end());
    EXPECT_EQ(built, generated);
    EXPECT_EQ(std::adjacent_find(generated.begin(), generated.end()), generated.end())
        << "a file is listed twice";
}

TEST(Media_Set, Running_Again_Writes_The_Same_Bytes_As_The_Build) {
    Scratch_Directory out("quarn_media_again");
    std::string error;
    ASSERT_TRUE(Quarn_Tools::Write_Media_Set(out.path.string(), QUARN_MEDIA_FONT, &error)) << error;
    for (const std::string& file : Quarn_Tools::Media_Set_Files()) {
        std::string built = Read_All(Media_Test::Arena(file));
        // Without this check, a file missing from both directories would compare as two equal
        // empty strings and pass.
        ASSERT_FALSE(built.empty()) << file << " is missing from the run directory";
        EXPECT_TRUE(built == Read_All((out.path / file).string())) << file << " differs";
    }
}

TEST(Media_Set, A_Font_That_Cannot_Be_Read_Fails_With_Its_Name) {
    Scratch_Directory out("quarn_media_no_font");
    std::string missing = std::string(QUARN_TEST_DIR) + "/no_such_font.ttf";
    std::string not_a_font = std::string(QUARN_TEST_DIR) + "/CMakeLists.txt";
    // One path cannot be opened, the other names a text file that is no font. Bake_Font words the
    // two errors differently but puts the path in both.
    for (const std::string& font : {missing, not_a_font}) {
        std::string error;
        EXPECT_FALSE(Quarn_Tools::Write_Media_Set(out.path.string(), font, &error));
        EXPECT_NE(error.find(font), std::string::npos) << error;
    }
}

}  // namespace
