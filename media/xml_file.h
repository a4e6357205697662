// Reading an XML file (animations, levels) into a TinyXML document, guarded against hostile
// files. The library's own file reader hands its recursive parser a buffer that ends exactly
// at the file's last byte and parses any depth; this one reads the file itself, once, refuses
// documents nested deeper than Max_Xml_Depth elements, and hands the parser a buffer padded
// with zero bytes, so a multi-byte character cut off at the end cannot read past it.
// Line ends are normalised as the library's reader does ("\r\n" and "\r" to "\n", up to the
// first zero byte), so every accepted file reads exactly as it did through the library.
#pragma once

#include <cstddef>
#include <string>

class TiXmlDocument;

namespace Orvane {

constexpr int Max_Xml_Depth = 256;
// Larger files are malformed unread (a level of 20,000 walk-mesh points is some 2 MiB); an
// endless device named as a file ends here too.
constexpr std::size_t Max_Xml_File_Bytes = std::size_t{64} << 20;

// False (document left empty) when the file is missing, empty, nested too deep or malformed;
// then `*why`, when given, says which in words ("cannot be opened (No such file or
// directory)", "is malformed at line 3, column 7: Error reading end tag.").
bool Load_Xml_File(const char* file_name, TiXmlDocument* document, std::string* why = nullptr);

// The same for bytes in memory (fuzz targets and tests).
bool Parse_Xml_Bytes(const char* data, std::size_t size, TiXmlDocument* document,
                     std::string* why = nullptr);

// The deepest element nesting of the text (up to its first zero byte), counted without
// building anything; tags inside comments, CDATA sections and quoted attribute values are
// not counted. Stops counting once `limit` is passed and returns limit + 1.
int Xml_Nesting_Depth(const char* text, int limit);

}  // namespace Orvane
