#include "media/bitmap_font.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "media/renderer.h"
#include "media/skipped_media.h"
#include "media/texture_manager.h"

namespace Orvane {

namespace {

constexpr int Path_Buffer_Size = 512;
constexpr int First_Glyph = 32;
constexpr int Record_Bytes = 8;
constexpr int Max_Records = 256 - First_Glyph;

Bitmap_Font font;

// A little-endian IEEE 754 single from four bytes.
float Read_Float_Le(const unsigned char* bytes) {
    const std::uint32_t bits =
        static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
        (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads up to Max_Records whole records into the table from entry 32 on; a trailing partial
// record, and whatever follows the last record the table holds, are left out, touch nothing
// and are said on stderr. Returns the number of records read.
int Read_Glyphs(std::FILE* file, const char* path) {
    unsigned char bytes[Max_Records * Record_Bytes];
    const std::size_t read = std::fread(bytes, 1, sizeof bytes, file);
    const int records = static_cast<int>(read / Record_Bytes);
    const std::size_t partial = read % Record_Bytes;
    if (std::ferror(file)) {
        Say_Skipped(path, std::string("glyphs after the first ") + std::to_string(records) +
                              " left out: the file cannot be read (" + std::strerror(errno) + ")");
    } else if (partial != 0) {
        Say_Skipped(path, std::to_string(partial) + " bytes after the last whole glyph record (" +
                              std::to_string(Record_Bytes) + " bytes each) left out");
    } else if (std::fgetc(file) != EOF) {
        Say_Skipped(path, "glyph records past the " + std::to_string(Max_Records) +
                              "th (characters " + std::to_string(First_Glyph) +
                              " to 255) left out");
    }
    for (int k = 0; k < records; ++k) {
        Glyph_Record& glyph = font.glyphs[First_Glyph + k];
        const unsigned char* record = bytes + static_cast<std::ptrdiff_t>(k * Record_Bytes);
        glyph.left = Read_Float_Le(record);
        glyph.advance = Read_Float_Le(record + 4);
    }
    return records;
}

// The walk shared by drawing and measuring: every drawable byte in turn with the left x of
// its glyph and its drawn width. The last byte of the text advances by its drawn width, every
// other one by its step. Returns the total advance.
//
// Without a font image the height is 0 and no scale exists: nothing is drawn or measured and
// the total is 0.
template <typename Glyph_Sink>
float Walk_Text(const char* text, float x, float height, float width_ratio, Glyph_Sink sink) {
    float total = 0.0f;
    if (!text || !(font.image_height > 0.0f)) return total;
    const float scale = height / font.image_height;
    for (const char* p = text; *p != '\0'; ++p) {
        // Read as signed, the way the font's text was always read: bytes 128..255 become
        // negative and fall below first_character (32), so they are skipped, and ch stays at
        // most 127, which keeps glyphs[ch + 1] inside the 256-entry table even when a full
        // glyph file makes last_character 255.
        const int ch = static_cast<signed char>(*p);  // NOLINT(bugprone-signed-char-misuse)
        if (ch < font.first_character || ch > font.last_character) continue;
        const Glyph_Record& glyph = font.glyphs[ch];
        const float width =
            (font.glyphs[ch + 1].left - glyph.left) * font.image_width * scale * width_ratio;
        const float step = glyph.advance * font.image_width * scale * width_ratio;
        sink(ch, x, width);
        const float advance = p[1] != '\0' ? step : width;
        total += advance;
        x += advance;
    }
    return total;
}

}  // namespace

Bitmap_Font& Font() { return font; }

void Reset_Font() { font = Bitmap_Font{}; }

bool Load_Font(const char* base_path) {
    const char* base = base_path ? base_path : "";
    char path[Path_Buffer_Size];

    std::snprintf(path, sizeof path, "%s.png", base);
    font.texture = Textures().Load_Texture(path);

    // A new glyph file replaces the whole table, so entries past its last record are 0.
    for (Glyph_Record& glyph : font.glyphs) glyph = Glyph_Record{};
    std::snprintf(path, sizeof path, "%s.fon", base);
    if (std::FILE* file = std::fopen(path, "rb")) {
        font.first_character = First_Glyph;
        font.last_character = First_Glyph + Read_Glyphs(file, path) - 1;
        std::fclose(file);
    } else {
        Say_Skipped(path, std::string("glyphs skipped (no text is drawn): cannot be opened (") +
                              std::strerror(errno) + ")");
        font.first_character = 0;
        font.last_character = -1;
    }

    std::int32_t width = 0;
    std::int32_t height = 0;
    Textures().Get_Texture_Size(font.texture, &width, &height);
    font.image_width = static_cast<float>(width);
    font.image_height = static_cast<float>(height);
    return true;
}

float Renderer::Draw_Text(const char* text, float x, float y, float z, float height,
                          float width_ratio) {
    return Walk_Text(text, x, height, width_ratio, [&](int ch, float left, float width) {
        Draw_Textured_Rect(left, y - height, left + width, y, z, font.texture, font.glyphs[ch].left,
                           0.0f, font.glyphs[ch + 1].left, 1.0f);
    });
}

float Renderer::Text_Width(const char* text, float height, float width_ratio) {
    return Walk_Text(text, 0.0f, height, width_ratio, [](int, float, float) {});
}

}  // namespace Orvane
