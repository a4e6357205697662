// Guarded XML reading: nesting limit, no read past the text, and every accepted file read
// exactly as the XML library's own file reader reads it.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <string>

#include "media/xml_file.h"
#include "media_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace Orvane;
using Media_Test::Media_Fixture;

std::string Nested(const char* name, int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += std::string("<") + name + ">";
    text += inner;
    for (int i = 0; i < depth; ++i) text += std::string("</") + name + ">";
    return text;
}

std::string Printed(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

TEST(Xml_Nesting_Depth, Counts_Elements_Not_Markup) {
    const struct {
        const char* text;
        int depth;
    } cases[] = {
        {"", 0},
        {"<a/>", 0},
        {"<a b='1' />", 0},
        {"<a><b><c/></b></a>", 2},
        {"<a></a><b><c></c></b>", 2},
        {"<?xml version='1.0'?><!DOCTYPE a><a>text</a>", 1},
        {"<a><!-- <b><c><d> --></a>", 1},
        {"<a><![CDATA[<b><c><d>]]></a>", 1},
        {"<a x='</a></a>' y=\"<b>\"><b/></a>", 1},
        {"<a x='/'>", 1},
        {"<a><b", 2},
        {"</a></a><b>", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Xml_Nesting_Depth(c.text, 10), c.depth) << c.text;
    EXPECT_EQ(Xml_Nesting_Depth(Nested("a", 50000, "").c_str(), 256), 257);
}

class Xml_File_Test : public Media_Fixture {
protected:
    void SetUp() override {
        Media_Fixture::SetUp();
        Start();
    }
    Temp_Dir dir;
};

// As an animation file: 50,000 nested elements once overflowed the parser's stack. Up to the
// limit the innermost frame still counts; past it the file is malformed.
TEST_F(Xml_File_Test, Deeply_Nested_Animations_Are_Malformed_Past_The_Limit) {
    const std::string frame = "<Frame Duration='0.5'/>";
    const struct {
        int depth;
        std::size_t frames;
    } cases[] = {{Max_Xml_Depth, 1}, {Max_Xml_Depth + 1, 0}, {50000, 0}};
    for (const auto& c : cases) {
        const std::string file =
            dir.Write("deep" + std::to_string(c.depth) + ".ani",
                      "<Animation>" + Nested("a", c.depth - 1, frame) + "</Animation>");
        const Animation* a = Animations().Get_Animation(Animations().Load_Animation(file.c_str()));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->frames.size(), c.frames) << c.depth;
    }
}

// Texts that end inside a multi-byte character: the parser read past the end of a buffer
// that ends with the text. The library is not built with the sanitizers, so the ctest entry
// media_xml_reads_stay_in_buffer runs this test under valgrind.
TEST_F(Xml_File_Test, Texts_Cut_Inside_A_Character_Stay_In_Their_Buffer) {
    // UTF-8 texts (byte order mark or declaration), cut in an attribute, in text, in an entity.
    const char* texts[] = {
        "\xef\xbb\xbf<a b=\"\xf3",    "\xef\xbb\xbf<a>\xf3",
        "\xef\xbb\xbf<a>&\xf3",       "<?xml version='1.0' encoding='UTF-8'?><a b=\"\xf3",
        "\xef\xbb\xbf<a b='\xf0\x9f", "<a b=\"\xf3"};
    for (const char* text : texts) {
        const std::string file = dir.Write("cut.ani", text);
        TiXmlDocument document;
        EXPECT_FALSE(Load_Xml_File(file.c_str(), &document)) << text;
    }
}

// Every accepted file gives the document the library's own reader gives: the test fixtures,
// and texts with every kind of line end, a zero byte and encodings.
TEST_F(Xml_File_Test, Accepted_Files_Read_As_The_Library_Reads_Them) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const char* folder : {"/fixtures", "/../engine/fixtures", "/../engine/fixtures/anims"}) {
        for (const auto& entry : fs::directory_iterator(std::string(QUARN_TEST_DIR) + folder)) {
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        }
    }
    const std::string texts[] = {
        "<a x='1'>\r\n<b>one\rtwo\r\n\r</b></a>\r",
        std::string("<a>before<b/></a>\0<c>after</c>", 30),
        "<?xml version='1.0' encoding='UTF-8'?>\n<a t='\xc3\xa9'>\xe2\x82\xac</a>",
        "\xef\xbb\xbf<a/>",
        "<a>&lt;&#65;&#x42;&amp;</a><!-- c --><![CDATA[ <x> ]]>",
        "<a><b></a>",
        "   ",
    };
    int i = 0;
    for (const std::string& text : texts)
        files.push_back(dir.Write("t" + std::to_string(i++), text));
    ASSERT_GT(files.size(), 15u);

    for (const std::string& file : files) {
        TiXmlDocument theirs(file.c_str());
        const bool their_result = theirs.LoadFile();
        TiXmlDocument ours;
        EXPECT_EQ(Load_Xml_File(file.c_str(), &ours), their_result) << file;
        if (their_result) {
            EXPECT_EQ(Printed(ours), Printed(theirs)) << file;
        }
    }
    TiXmlDocument none;
    EXPECT_FALSE(Load_Xml_File(dir.File("missing.xml").c_str(), &none));
    EXPECT_FALSE(Load_Xml_File(nullptr, &none));
}

}  // namespace
