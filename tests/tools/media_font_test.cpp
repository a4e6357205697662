// The bitmap font: whole glyph records whose cells follow each other along one row of
// white glyphs.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "media_test_support.h"
#include "tools/font_baker.h"

namespace {

struct Record {
    float left, advance;
};

// Little-endian float32 pairs, decoded byte by byte.
std::vector<Record> Read_Records(const std::vector<std::uint8_t>& bytes) {
    auto f32 = [&](std::size_t at) {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    };
    std::vector<Record> records;
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8)
        records.push_back({f32(at), f32(at + 4)});
    return records;
}

std::vector<std::uint8_t> Glyph_File() {
    std::ifstream in(Media_Test::Arena("fonts/candara.fon"), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

TEST(Media_Font, Glyph_File_Holds_Whole_Records_With_Increasing_Lefts) {
    std::vector<std::uint8_t> bytes = Glyph_File();
    ASSERT_EQ(bytes.size() % 8, 0u);
    std::vector<Record> records = Read_Records(bytes);
    // Characters 32 to 126, and 127 whose left edge closes the cell of '~'.
    ASSERT_EQ(records.size(), 96u);
    EXPECT_EQ(records[0].left, 0.0f);
    for (std::size_t k = 1; k < records.size(); ++k)
        EXPECT_GT(records[k].left, records[k - 1].left) << "record " << k;
    EXPECT_LE(records.back().left, 1.0f);
    for (std::size_t k = 0; k + 1 < records.size(); ++k) {
        EXPECT_GT(records[k].advance, 0.0f) << "character " << 32 + k;
        // The pen step never runs past the glyph's own cell (cells hold the whole advance).
        EXPECT_LE(records[k].advance, records[k + 1].left - records[k].left)
            << "character " << 32 + k;
    }
}

TEST(Media_Font, Image_Is_One_Row_Of_White_Glyphs_Each_Inside_Its_Cell) {
    Media_Test::Image im;
    ASSERT_TRUE(Media_Test::Load_Image("fonts/candara.png", &im));
    std::vector<Record> records = Read_Records(Glyph_File());
    ASSERT_EQ(records.size(), 96u);
    ASSERT_EQ(im.height, Quarn_Tools::Font_Image_Height);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const std::uint8_t* p = im.Pixel(x, y);
            ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255)
                << "pixel " << x << ", " << y << " is not white";
        }
    auto ink = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = x0; x < x1; ++x) n += im.Alpha(x, y) > 0;
        return n;
    };
    for (std::size_t k = 0; k + 1 < records.size(); ++k) {
        int x0 = static_cast<int>(std::lround(records[k].left * im.width));
        int x1 = static_cast<int>(std::lround(records[k + 1].left * im.width));
        char ch = static_cast<char>(32 + k);
        if (ch == ' ')
            EXPECT_EQ(ink(x0, x1), 0);
        else
            EXPECT_GT(ink(x0, x1), 0) << "no ink for '" << ch << "'";
        // Each cell ends with an empty column, so glyphs never touch.
        EXPECT_EQ(ink(x1 - 1, x1), 0) << "'" << ch << "' touches the next cell";
    }
    // Nothing lies beyond the last cell.
    int end = static_cast<int>(std::lround(records.back().left * im.width));
    EXPECT_EQ(ink(end, im.width), 0);
}

}  // namespace
