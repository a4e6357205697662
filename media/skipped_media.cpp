/*
 * Prints one stderr line per distinct file name, with a process-wide set dropping repeats until it
 * is reset.
 */
#include "media/skipped_media.h"

#include <cstdio>

namespace Orvane {

namespace {

Skipped_Media record;

std::string Printable(const std::string& name) {
    if (name.empty()) return "(no name)";
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    for (const char c : name) {
        // Unsigned, or bytes from 0x80 up could turn negative and be escaped as control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

Skipped_Media& Skipped_Media_Record() { return record; }

void Reset_Skipped_Media() { record = Skipped_Media{}; }

void Say_Skipped(const std::string& file, const std::string& text) {
    // The raw name is the key, so a later, different text for it is dropped too.
    if (!record.said.insert(file).second) return;
    std::fprintf(stderr, "%s: %s\n", Printable(file).c_str(), text.c_str());
}

}  // namespace Orvane
