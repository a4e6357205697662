// Line reading as the runtime's fgets does it into a 256-byte buffer: at most 255 characters
// per read, the newline kept; a longer line comes back as several pieces, each read as a line
// of its own. Files are opened in text mode.
#pragma once

#include <cstdio>

namespace Orvane::Platform {

constexpr int Line_Buffer_Size = 256;

// Reads the next piece into `buffer` (Line_Buffer_Size bytes, zero-terminated).
// False at end of file or on a read error.
bool Read_Line(std::FILE* file, char (&buffer)[Line_Buffer_Size]);

}  // namespace Orvane::Platform
