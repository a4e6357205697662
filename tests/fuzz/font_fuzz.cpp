// .fon glyph files: any bytes load as glyph records, and every character can be measured and
// drawn with them.
#include <string>

#include "fuzz_support.h"
#include "media/bitmap_font.h"
#include "media/texture_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::Start_Recording_Renderer();
    Fuzz::Input_File(data, size, "font.fon");
    Orvane::Load_Font((Fuzz::Scratch() + "/font").c_str());
    std::string text;
    for (int c = 1; c < 256; ++c) text.push_back(static_cast<char>(c));
    Orvane::Renderer renderer;
    renderer.Text_Width(text.c_str(), 0.05f, 1.0f);
    renderer.Draw_Text(text.c_str(), 0.1f, 0.1f, 1.0f, 0.05f, 1.0f);
    Orvane::Textures().Release_Texture(Orvane::Font().texture);
    Orvane::Reset_Font();
    return 0;
}
