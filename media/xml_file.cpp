/*
 * Turns bytes into a TinyXML document in stages, each able to stop the load with a reason. A file
 * is first gathered in memory under a size cap, then copied into a zero-padded buffer with uniform
 * line ends, and that buffer is scanned for nesting depth before the recursive parser gets it.
 * Scan and parser read the same buffer, so the depth checked belongs to the very text parsed.
 */
#include "media/xml_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <tinyxml.h>

namespace Orvane {

namespace {

// Zero bytes after the text: more than the longest character the parser may skip at once.
constexpr std::size_t Padding = 16;

bool Starts_With(const char* p, const char* prefix) {
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

// Past the first occurrence of `end` at or after p, or at the terminating zero.
const char* Skip_Past(const char* p, const char* end) {
    const char* found = std::strstr(p, end);
    // An unclosed comment or tag swallows the rest of the text, which leaves the caller on the
    // terminating zero and ends its loop.
    return found ? found + std::strlen(end) : p + std::strlen(p);
}

bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

}  // namespace

int Xml_Nesting_Depth(const char* text, int limit) {
    int depth = 0;
    int deepest = 0;
    const char* p = text;
    while (*p) {
        if (*p != '<') {
            ++p;
            continue;
        }
        if (Starts_With(p, "<!--")) {
            p = Skip_Past(p + 4, "-->");
        } else if (Starts_With(p, "<![CDATA[")) {
            p = Skip_Past(p + 9, "]]>");
        } else if (p[1] == '!' || p[1] == '?') {
            p = Skip_Past(p + 2, ">");
        } else if (p[1] == '/') {
            // A stray closing tag must not push the depth below zero, or the opening tags after it
            // would be undercounted.
            if (depth > 0) --depth;
            p = Skip_Past(p + 2, ">");
        } else {
            // An opening tag: to its '>' with quoted values skipped; "/>" closes it at once.
            ++p;
            char previous = '\0';
            while (*p && *p != '>') {
                if (*p == '"' || *p == '\'') {
                    const char quote = *p++;
                    while (*p && *p != quote) ++p;
                    if (!*p) break;
                }
                // After a quoted value this takes the closing quote, so a tag ending in b="/"
                // still counts as opened; only a bare slash right before '>' marks it self-closed.
                previous = *p++;
            }
            if (*p == '>') ++p;
            if (previous != '/') {
                ++depth;
                if (depth > deepest) deepest = depth;
                if (deepest > limit) return limit + 1;
            }
        }
    }
    return deepest;
}

bool Parse_Xml_Bytes(const char* data, std::size_t size, TiXmlDocument* document,
                     std::string* why) {
    if (!data || size == 0) return Fail(why, "is empty");
    // Line ends normalised in place up to the first zero byte, as the library's reader does.
    std::vector<char> buffer(size + Padding, '\0');
    // Never runs ahead of the read position, so at most `size` bytes are written and the padding
    // stays zero.
    std::size_t out = 0;
    for (std::size_t in = 0; in < size && data[in] != '\0'; ++in) {
        if (data[in] == '\r') {
            buffer[out++] = '\n';
            // "a\r\nb" shrinks from four bytes to three; a lone '\r' still becomes one '\n'.
            if (in + 1 < size && data[in + 1] == '\n') ++in;
        } else {
            buffer[out++] = data[in];
        }
    }
    if (Xml_Nesting_Depth(buffer.data(), Max_Xml_Depth) > Max_Xml_Depth)
        return Fail(why, "nests elements deeper than " + std::to_string(Max_Xml_Depth) + " levels");
    document->Parse(buffer.data(), nullptr, TIXML_DEFAULT_ENCODING);
    if (!document->Error()) return true;
    return Fail(why, "is malformed at line " + std::to_string(document->ErrorRow()) + ", column " +
                         std::to_string(document->ErrorCol()) + ": " + document->ErrorDesc());
}

bool Load_Xml_File(const char* file_name, TiXmlDocument* document, std::string* why) {
    if (!file_name) return Fail(why, "has no name");
    std::FILE* file = std::fopen(file_name, "rb");
    if (!file) return Fail(why, std::string("cannot be opened (") + std::strerror(errno) + ")");
    std::vector<char> bytes;
    char chunk[65536];
    std::size_t n = 0;
    bool within = true;
    while (within && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Tested before the append, so `bytes` never grows past the cap, and a false result also
        // stops further reads.
        within = bytes.size() + n <= Max_Xml_File_Bytes;
        if (within) bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may overwrite errno.
    const int error = errno;
    std::fclose(file);
    if (!within)
        return Fail(why, "holds more than " + std::to_string(Max_Xml_File_Bytes) + " bytes");
    if (failed) return Fail(why, std::string("cannot be read (") + std::strerror(error) + ")");
    // A file without bytes arrives here with size 0 and is refused as empty.
    return Parse_Xml_Bytes(bytes.data(), bytes.size(), document, why);
}

}  // namespace Orvane
