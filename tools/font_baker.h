// The bitmap font: a TrueType font baked into one row of glyphs, white with their coverage in
// alpha on a transparent background, plus the glyph file: one 8-byte record per character
// from 32 on (float32 left edge, float32 advance, both fractions of the image width,
// little-endian). Each glyph's cell starts where the previous one ends, because a glyph is
// drawn from its own left edge to the next record's left edge; the cell starts at the pen
// position and holds the whole glyph, so the advance (the pen step) may be shorter or longer
// than the cell. The image is a power of two on both sides, so loading it rescales nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quarn_Tools {

constexpr int Font_First_Character = 32;
constexpr int Font_Last_Glyph = 126;  // '~'; one more record follows (see Baked_Font)
constexpr int Font_Image_Height = 64;

struct Font_Record {
    float left = 0.0f;     // fraction of the image width
    float advance = 0.0f;  // fraction of the image width
};

struct Baked_Font {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width x height x 4, rows top to bottom
    // Records for 32 .. 126, then one for 127 (DEL) that only closes the row: its left edge
    // is the right edge of '~', and its advance is 0.
    std::vector<Font_Record> records;
};

// Bakes the font file at `image_height` pixels from the top of the tallest ascender to the
// bottom of the deepest descender. False, with a reason, when the file cannot be read or is
// not a font.
bool Bake_Font(const std::string& ttf_path, int image_height, Baked_Font* font, std::string* error);

// The glyph file's bytes for the records.
std::vector<std::uint8_t> Encode_Glyph_Records(const std::vector<Font_Record>& records);

}  // namespace Quarn_Tools
