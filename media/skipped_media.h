// Media the program could not use, said on stderr. A file that is passed over, or read only in
// part, is named once per process with what was left out and why, so that a missing or broken
// image, animation or font never just goes missing from the picture. The texture manager, the
// animation manager and the font say what they skip through here.
#pragma once

#include <set>
#include <string>

namespace Orvane {

struct Skipped_Media {
    std::set<std::string> said;  // the files named so far
};

// The process-wide record of what was said.
Skipped_Media& Skipped_Media_Record();
// Puts the record back as at program start (nothing said yet).
void Reset_Skipped_Media();

// Writes "FILE: TEXT" as one line on stderr, unless FILE was named before. Control bytes of the
// file's name (which a level or an animation file gives) are shown as \xNN, so the line stays
// one line and a terminal reads no escape sequence in it; an empty name shows as "(no name)".
void Say_Skipped(const std::string& file, const std::string& text);

}  // namespace Orvane
