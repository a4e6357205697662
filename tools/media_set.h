// The media set of the run directory: every image, animation file and the bitmap font that
// the contest loads, drawn by our own painters. The same inputs give the same bytes on every
// run (all randomness is seeded here; nothing reads the clock).
#pragma once

#include <string>
#include <vector>

namespace Quarn_Tools {

// Every file of the set, relative to the run directory ("gfx/dirt.png", "anims/arrow.ani",
// "fonts/candara.fon", ...), in the order they are written.
std::vector<std::string> Media_Set_Files();

// Writes the whole set under `run_directory`, creating "gfx", "anims" and "fonts" as needed;
// the font is baked from `font_path` (a TrueType file). False, with a message naming the
// file, at the first file that cannot be made or written.
bool Write_Media_Set(const std::string& run_directory, const std::string& font_path,
                     std::string* error);

}  // namespace Quarn_Tools
