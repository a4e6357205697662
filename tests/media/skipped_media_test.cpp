// Media the program passes over are named on stderr, once each, with the reason: damaged and
// cut images, animations nested too deep, malformed or missing, the image of an animation's
// frame, and glyph files missing or read only in part. Files that load say nothing.
#include <fstream>
#include <iterator>
#include <string>

#include "media_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace Orvane;
using Media_Test::Media_Fixture;

// Loads good and spoiled images, animations and fonts from a temporary directory and compares the
// whole of stderr with one expected text. The files are all built before the capture starts, and
// the order of loading in Load_All fixes the order of the expected lines.
class Skipped_Media_Test : public Media_Fixture {
protected:
    void SetUp() override {
        Media_Fixture::SetUp();
        Start();
    }
    std::string Png_Bytes(const char* name) {
        std::ifstream in(Media_Test::Write_Png(dir.File(name), 4, 4), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Loads every medium of the case as the contest does, then releases it.
    void Load_All() {
        // The release drops the entry, so the next round opens the file again. The last name holds
        // an escape byte, which is expected on stderr as the visible text \x1b.
        for (const char* image :
             {"good.png", "damaged.png", "cut.png", "missing.png", "esc\x1b[2J.png"})
            Textures().Release_Texture(Textures().Load_Texture(dir.File(image).c_str()));
        for (const char* animation : {"good.ani", "deep.ani", "malformed.ani", "missing.ani"})
            Animations().Release_Animation(
                Animations().Load_Animation(dir.File(animation).c_str()));
        for (const char* font : {"font", "no_glyphs", "partial", "long"})
            Load_Font(dir.File(font).c_str());
    }
    Temp_Dir dir;
};

TEST_F(Skipped_Media_Test, Each_Is_Named_Once_With_Why) {
    const std::string png = Png_Bytes("good.png");
    // The 8-byte signature and the 25-byte IHDR chunk put the IDAT chunk at byte 33: length in 33
    // to 36, type in 37 to 40, data from 41.
    ASSERT_EQ(png.compare(37, 4, "IDAT"), 0);
    std::string damaged = png;
    // Flipping one bit of the data leaves the chunk's length right, so only the checksum can fail.
    damaged[45] = static_cast<char>(damaged[45] ^ 0x40);
    dir.Write("damaged.png", damaged);
    dir.Write("cut.png", png.substr(0, 48));

    // frame.png is never written: the animation loads, and the only line it causes is about that
    // image.
    dir.Write("good.ani", "<Animation><Frame Duration=\"0.1\" Filename=\"" + dir.File("good.png") +
                              "\"/><Frame Filename=\"" + dir.File("frame.png") +
                              "\"/></Animation>");
    // Animation and 256 Frames open 257 levels, one past the limit. The tags are also unclosed,
    // yet the depth is the reason expected.
    std::string deep = "<Animation>";
    for (int i = 0; i < 256; ++i) deep += "<Frame>";
    dir.Write("deep.ani", deep);
    dir.Write("malformed.ani", "<Animation>\n  <Frame Duration=\"0.1\">\n</Animation\n");

    for (const char* font : {"font", "no_glyphs", "partial", "long"})
        Media_Test::Write_Png(dir.File(std::string(font) + ".png"), 64, 16);
    // Records take 8 bytes: 4 whole ones, then 4 and 3 bytes over, then all 224 and 1 byte over,
    // which is reported as excess records and not as a cut one.
    dir.Write("font.fon", std::string(8 * 4, '\0'));
    dir.Write("partial.fon", std::string(8 * 4 + 3, '\0'));
    dir.Write("long.fon", std::string(8 * 224 + 1, '\0'));

    testing::internal::CaptureStderr();
    Load_All();
    Load_All();  // each file was released and is read again: it is not named again
    const std::string said = testing::internal::GetCapturedStderr();

    const std::string d = dir.Path() + "/";
    // The claimed length is the file size less the 33 bytes before IDAT, the chunk's own 12 bytes
    // of length, type and CRC, and the 12-byte IEND chunk.
    const std::string expected =
        d + "damaged.png: image skipped: chunk IDAT at byte 33 fails its CRC check (the file is " +
        "damaged)\n" + d + "cut.png: image skipped: chunk IDAT at byte 33 claims " +
        std::to_string(png.size() - 33 - 12 - 12) + " bytes, past the end of the file\n" + d +
        "missing.png: image skipped: cannot be opened (No such file or directory)\n" + d +
        "esc\\x1b[2J.png: image skipped: cannot be opened (No such file or directory)\n" + d +
        "frame.png: image skipped: cannot be opened (No such file or directory)\n" + d +
        "deep.ani: animation skipped (it draws nothing): nests elements deeper than 256 levels\n" +
        d +
        "malformed.ani: animation skipped (it draws nothing): is malformed at line 3, column 1: " +
        "Error reading end tag.\n" + d +
        "missing.ani: animation skipped (it draws nothing): cannot be opened (No such file or " +
        "directory)\n" + d +
        "no_glyphs.fon: glyphs skipped (no text is drawn): cannot be opened (No such file or " +
        "directory)\n" + d +
        "partial.fon: 3 bytes after the last whole glyph record (8 bytes each) left out\n" + d +
        "long.fon: glyph records past the 224th (characters 32 to 255) left out\n";
    EXPECT_EQ(said, expected);
}

}  // namespace
