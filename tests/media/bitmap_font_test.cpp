// The bitmap font: glyph file reading, text layout and measuring.
#include <cstring>

#include "media_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace Orvane;
using Media_Test::Media_Fixture;

// Little-endian glyph records for the characters from 32 on.
std::string Glyph_File(const std::vector<Glyph_Record>& records, int extra_bytes = 0) {
    std::string bytes;
    for (const Glyph_Record& r : records) {
        for (float f : {r.left, r.advance}) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
        }
    }
    bytes.append(static_cast<std::size_t>(extra_bytes), '\x7F');
    return bytes;
}

// Four glyphs, ' ' '!' '"' '#', a quarter of a 64 x 16 image wide each; every advance is 0.3
// of the image, so a step (19.2 pixels) differs from a drawn width (16 pixels). Entry 36 is
// never filled, so '#' ends at 0 and is 48 pixels wide the wrong way.
const std::vector<Glyph_Record> Four_Glyphs = {
    {0.0f, 0.3f}, {0.25f, 0.3f}, {0.5f, 0.3f}, {0.75f, 0.3f}};

class Bitmap_Font_Test : public Media_Fixture {
protected:
    void SetUp() override {
        Media_Fixture::SetUp();
        Start();
    }
    void Load(const std::vector<Glyph_Record>& records, bool with_image = true, int extra_bytes = 0,
              const std::string& base = "font") {
        if (with_image) Media_Test::Write_Png(dir.File(base + ".png"), 64, 16);
        dir.Write(base + ".fon", Glyph_File(records, extra_bytes));
        ASSERT_TRUE(Load_Font(dir.File(base).c_str()));
    }
    Temp_Dir dir;
};

const float Step = 0.3f * 64.0f;  // advance of every glyph at height 16, ratio 1
const float Width = 16.0f;        // drawn width of ' ', '!' and '"'

TEST_F(Bitmap_Font_Test, Loads_The_Records_And_The_Image_Size) {
    Load(Four_Glyphs);
    EXPECT_EQ(Font().first_character, 32);
    EXPECT_EQ(Font().last_character, 35);
    EXPECT_EQ(Font().image_width, 64.0f);
    EXPECT_EQ(Font().image_height, 16.0f);
    EXPECT_EQ(Font().glyphs[33].left, 0.25f);
    EXPECT_EQ(Font().glyphs[33].advance, 0.3f);
    EXPECT_NE(Textures().Get_Texture(Font().texture), nullptr);
}

TEST_F(Bitmap_Font_Test, A_Partial_Record_Is_Neither_Counted_Nor_Stored) {
    Load(Four_Glyphs, true, 5);
    EXPECT_EQ(Font().last_character, 35);
    EXPECT_EQ(Font().glyphs[36].left, 0.0f);
    EXPECT_EQ(Font().glyphs[36].advance, 0.0f);
}

TEST_F(Bitmap_Font_Test, The_Last_Character_Contributes_Its_Drawn_Width) {
    Load(Four_Glyphs);
    const struct {
        const char* text;
        float width;
    } cases[] = {
        {"", 0.0f},
        {"!", Width},
        {"!!", Step + Width},
        {" !\"", Step + Step + Width},
        // Skipped bytes draw nothing and do not move x, but a glyph followed by one still
        // advances by its step: the rule looks at the raw next byte.
        {"!\n!", Step + Width},
        {"!\t", Step},
        {"\xC8!", Width},
        {"$!", Width},  // past the last character of the file
        // The glyph whose right edge no record filled has a negative width.
        {"#", -48.0f},
        {"!#", Step - 48.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(renderer.Text_Width(c.text, 16.0f, 1.0f), c.width) << '"' << c.text << '"';
    }
}

TEST_F(Bitmap_Font_Test, Height_And_Ratio_Scale_Every_Width) {
    Load(Four_Glyphs);
    const float base = renderer.Text_Width("! \"", 16.0f, 1.0f);
    EXPECT_FLOAT_EQ(renderer.Text_Width("! \"", 32.0f, 1.0f), 2.0f * base);
    EXPECT_FLOAT_EQ(renderer.Text_Width("! \"", 16.0f, 2.0f), 2.0f * base);
    EXPECT_FLOAT_EQ(renderer.Text_Width("!", 2.0f, 0.5f), Width / 8.0f / 2.0f);

    // Doubling the ratio widens the glyphs without making them taller.
    device.Start_Recording();
    renderer.Draw_Text("!", 0.0f, 10.0f, 0.0f, 16.0f, 2.0f);
    ASSERT_EQ(device.Draws().size(), 1u);
    const auto& v = device.Draws()[0].scene_vertices;
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 2.0f * Width);
    EXPECT_FLOAT_EQ(v[2].y - v[0].y, 16.0f);
}

TEST_F(Bitmap_Font_Test, Draw_Text_Lays_Glyphs_On_The_Baseline_And_Returns_The_Measured_Width) {
    Load(Four_Glyphs);
    device.Start_Recording();
    renderer.Push_Colour(0.0f, 1.0f, 0.0f, 1.0f);
    const char* text = "!\n\"";
    const float drawn = renderer.Draw_Text(text, 10.0f, 50.0f, 0.2f, 16.0f, 1.0f);
    EXPECT_EQ(drawn, renderer.Text_Width(text, 16.0f, 1.0f));

    ASSERT_EQ(device.Draws().size(), 2u);
    const struct {
        float x0, x1, u0, u1;
    } glyphs[] = {
        {10.0f, 10.0f + Width, 0.25f, 0.5f},
        {10.0f + Step, 10.0f + Step + Width, 0.5f, 0.75f},
    };
    for (int g = 0; g < 2; ++g) {
        const Platform::Recorded_Draw& draw = device.Draws()[g];
        EXPECT_EQ(draw.texture, Textures().Get_Texture(Font().texture));
        const auto& v = draw.scene_vertices;
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[0].x, glyphs[g].x0);
        EXPECT_FLOAT_EQ(v[3].x, glyphs[g].x1);
        EXPECT_EQ(v[0].y, 34.0f);  // glyphs stand above y
        EXPECT_EQ(v[3].y, 50.0f);
        EXPECT_EQ(v[0].u, glyphs[g].u0);
        EXPECT_EQ(v[3].u, glyphs[g].u1);
        EXPECT_EQ(v[0].v, 0.0f);
        EXPECT_EQ(v[3].v, 1.0f);
        EXPECT_EQ(v[0].z, 0.2f);
        EXPECT_EQ(v[0].colour, 0xFF00FF00u);
    }
}

TEST_F(Bitmap_Font_Test, Missing_Files_Draw_And_Measure_Nothing) {
    // No glyph file: no character is drawable.
    Media_Test::Write_Png(dir.File("font.png"), 64, 16);
    Load_Font(dir.File("font").c_str());
    EXPECT_EQ(Font().first_character, 0);
    EXPECT_EQ(Font().last_character, -1);
    device.Start_Recording();
    EXPECT_EQ(renderer.Draw_Text("! !", 0, 0, 0, 16, 1), 0.0f);

    // No image: the glyphs are known but have no scale.
    Reset_Font();
    Load(Four_Glyphs, false, 0, "imageless");
    EXPECT_EQ(Font().image_height, 0.0f);
    EXPECT_EQ(renderer.Draw_Text("! !", 0, 0, 0, 16, 1), 0.0f);
    EXPECT_EQ(renderer.Text_Width("! !", 16, 1), 0.0f);
    EXPECT_TRUE(device.Draws().empty());
}

}  // namespace
