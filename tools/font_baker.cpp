/*
 * Bakes a TrueType font into a single-row image, white with the glyph shapes in alpha, plus a
 * table of horizontal positions. Bake_Font first measures every cell, because the image width and
 * the fractions in the table depend on the total. Only then does it allocate the pixels, draw the
 * glyphs and fill the records. Encode_Glyph_Records turns that table into bytes.
 */
#include "tools/font_baker.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <stb_truetype.h>

namespace Quarn_Tools {

namespace {

// 600 gives 1024, an exact power is kept, and anything below 2 gives 1.
int Next_Power_Of_Two(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

struct Glyph_Layout {
    int codepoint = 0;
    int cell_left = 0;     // pixels
    int cell_width = 0;    // pixels
    int bitmap_left = 0;   // pixels from the cell's left edge to the bitmap's
    float advance = 0.0f;  // pixels
};

}  // namespace

// Both failures return before font is first written, so it keeps its old contents then. error must
// not be null.
bool Bake_Font(const std::string& ttf_path, int image_height, Baked_Font* font,
               std::string* error) {
    std::ifstream in(ttf_path, std::ios::binary);
    if (!in) {
        *error = "cannot open font file " + ttf_path;
        return false;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    // An empty file skips the stb_truetype call, which would read past the end of the data, and
    // takes the same error path as a bad font.
    int offset = data.empty() ? -1 : stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) {
        *error = "not a TrueType font: " + ttf_path;
        return false;
    }
    // The scale fits ascent minus descent into image_height. With a height of 32, ascent 1500 and
    // descent -500 it is 0.016, which puts the baseline at row 24.
    float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(image_height));
    int ascent = 0, descent = 0, line_gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &line_gap);
    int baseline = static_cast<int>(std::lround(ascent * scale));

    // Lay the cells out side by side. Every cell ends with one empty column, so no glyph
    // touches its neighbour's pixels even under filtering.
    std::vector<Glyph_Layout> layout;
    int pen = 0;
    for (int ch = Font_First_Character; ch <= Font_Last_Glyph; ++ch) {
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointHMetrics(&info, ch, &advance, &bearing);
        stbtt_GetCodepointBitmapBox(&info, ch, scale, scale, &x0, &y0, &x1, &y1);
        Glyph_Layout g;
        g.codepoint = ch;
        g.cell_left = pen;
        g.advance = advance * scale;
        // A glyph reaching left of its pen position is moved right into its cell.
        g.bitmap_left = std::max(x0, 0);
        int right = g.bitmap_left + (x1 - x0);
        // The cell holds the wider of advance and drawn pixels: an advance of 9.3 with pixels
        // reaching 11 gives max(10, 11) + 1 = 12.
        g.cell_width = std::max(static_cast<int>(std::ceil(g.advance)), right) + 1;
        pen += g.cell_width;
        layout.push_back(g);
    }

    font->width = Next_Power_Of_Two(pen);
    font->height = image_height;
    font->rgba.assign(static_cast<std::size_t>(font->width) * font->height * 4, 0);
    // Transparent pixels are white too, so filtering across a glyph's edge changes only alpha and
    // never darkens the colour.
    for (std::size_t i = 0; i < font->rgba.size(); i += 4)
        font->rgba[i] = font->rgba[i + 1] = font->rgba[i + 2] = 255;

    std::vector<unsigned char> bitmap;
    for (const Glyph_Layout& g : layout) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&info, g.codepoint, scale, scale, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        // A glyph without an outline, such as the space, draws nothing but keeps its cell and
        // record.
        if (w <= 0 || h <= 0) continue;
        bitmap.assign(static_cast<std::size_t>(w) * h, 0);
        stbtt_MakeCodepointBitmap(&info, bitmap.data(), w, h, w, scale, scale, g.codepoint);
        for (int y = 0; y < h; ++y) {
            // y0 is negative above the baseline: baseline 24 and y0 -20 start at row 4. Rows
            // outside the image are dropped, while columns need no test because each cell was
            // sized to hold its bitmap.
            int row = baseline + y0 + y;
            if (row < 0 || row >= font->height) continue;
            for (int x = 0; x < w; ++x) {
                int column = g.cell_left + g.bitmap_left + x;
                font->rgba[(static_cast<std::size_t>(row) * font->width + column) * 4 + 3] =
                    bitmap[static_cast<std::size_t>(y) * w + x];
            }
        }
    }

    const float width = static_cast<float>(font->width);
    font->records.clear();
    for (const Glyph_Layout& g : layout)
        font->records.push_back({g.cell_left / width, g.advance / width});
    // The closing record marks the end of the last cell, so every glyph's cell runs from its own
    // left to the next record's left.
    font->records.push_back({pen / width, 0.0f});
    return true;
}

std::vector<std::uint8_t> Encode_Glyph_Records(const std::vector<Font_Record>& records) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(records.size() * 8);
    for (const Font_Record& r : records) {
        for (float value : {r.left, r.advance}) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            // Shifting puts the lowest byte first on any host: 1.0f, with bits 0x3F800000, becomes
            // 00 00 80 3F.
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    }
    return bytes;
}

}  // namespace Quarn_Tools
