// The bitmap font: one image holding the glyphs side by side in one row, and a ".fon" file of
// 8-byte records (float32 left edge, float32 advance, as fractions of the image width) for the
// characters from 32 on. There is one font per process; Renderer::Draw_Text and
// Renderer::Text_Width use it.
#pragma once

#include <cstdint>

namespace Orvane {

struct Glyph_Record {
    float left = 0.0f;
    float advance = 0.0f;
};
static_assert(sizeof(Glyph_Record) == 8, "a glyph record is 8 bytes");

struct Bitmap_Font {
    std::int32_t texture = -1;
    float image_width = 0.0f;
    float image_height = 0.0f;
    std::int32_t first_character = 0;
    std::int32_t last_character = -1;
    Glyph_Record glyphs[256] = {};
};

// The process-wide font; Reset_Font() puts it back as at program start (no texture released).
Bitmap_Font& Font();
void Reset_Font();

// Loads base_path + ".png" (texture) and base_path + ".fon" (glyphs). Always true. A glyph
// file that cannot be read, or bytes of it that are left out (a partial last record, records
// past character 255), are said once on stderr (media/skipped_media.h), as the texture
// manager says an image it skips.
bool Load_Font(const char* base_path);

}  // namespace Orvane
