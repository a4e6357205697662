/*
 * Parses one line of JSON by recursive descent into a tree of Json_Value nodes. Parse_Json_Line
 * starts a Reader at the first byte; Value looks at the next byte and hands over to Object, Array,
 * String or Number, and the first two call Value again one level deeper. These methods share the
 * position at_, which moves forward as text is consumed. A fault records its message and returns
 * false, which the callers pass straight up, so the first fault is the one reported.
 */
#include "batch/json_line.h"

#include <cstring>

namespace Batch {

namespace {

class Reader {
public:
    // Keeps a reference, not a copy, so the text must outlive the Reader.
    explicit Reader(const std::string& text) : text_(text) {}

    // Expects a freshly made *out: the "false" branch sets just the kind and relies on boolean
    // being false already, and Array and Object append to the lists they find.
    bool Value(Json_Value* out, int depth) {
        // The line's own value has depth 0, so brackets may nest 17 deep (depths 0 to 16); a value
        // inside the 17th has depth 17 and is refused. The bound keeps a line of many brackets
        // from using up the stack by recursion.
        if (depth > Json_Depth_Limit) return Fail("nested too deeply");
        Skip_Blanks();
        if (at_ >= text_.size()) return Fail("a value is missing");
        const char c = text_[at_];
        if (c == '{') return Object(out, depth);
        if (c == '[') return Array(out, depth);
        if (c == '"') {
            out->kind = Json_Value::Kind::String;
            return String(&out->text);
        }
        if (c == '-' || (c >= '0' && c <= '9')) return Number(out);
        if (Word("true")) {
            out->kind = Json_Value::Kind::Bool;
            out->boolean = true;
            return true;
        }
        if (Word("false")) {
            out->kind = Json_Value::Kind::Bool;
            return true;
        }
        if (Word("null")) {
            out->kind = Json_Value::Kind::Null;
            return true;
        }
        return Fail("not a JSON value");
    }

    bool End() {
        Skip_Blanks();
        // Trailing blanks are allowed, other text is not: "1 2" fails at the 2. Fail returns
        // false, so the expression gives the result and sets the message at once.
        return at_ == text_.size() || Fail("text after the value");
    }

    std::string error;

private:
    // The column counts bytes from 1, so a fault at the first byte is at column 1.
    bool Fail(const char* why) {
        error = std::string(why) + " at column " + std::to_string(at_ + 1);
        return false;
    }

    void Skip_Blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\r' || text_[at_] == '\n'))
            ++at_;
    }

    // Moves at_ only on a match, so the next word can be tried from the same place. compare cuts
    // its range at the end of the text: "tru" is compared as three bytes and differs from "true".
    bool Word(const char* word) {
        const std::size_t n = std::strlen(word);
        if (text_.compare(at_, n, word) != 0) return false;
        at_ += n;
        return true;
    }

    bool Number(Json_Value* out) {
        const std::size_t start = at_;
        if (text_[at_] == '-') ++at_;
        // Counts the digits of the current section and is set back to 0 after the point and after
        // the exponent sign, so "1." and "1e+" are refused.
        std::size_t digits = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_, ++digits;
        if (digits == 0) return Fail("a number without digits");
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            digits = 0;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_, ++digits;
            if (digits == 0) return Fail("a number without digits after the point");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            digits = 0;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_, ++digits;
            if (digits == 0) return Fail("a number without exponent digits");
        }
        out->kind = Json_Value::Kind::Number;
        // The digits are copied, not converted: "-1.50e3" stays as it is, and the reader of the
        // field picks the type.
        out->text = text_.substr(start, at_ - start);
        return true;
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The four hex digits after a backslash and u.
    bool Code_Unit(long* code) {
        // Checked once for four digits, so the loop below can read without a bounds test.
        if (at_ + 4 > text_.size()) return Fail("a short \\u escape");
        *code = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = Hex(text_[at_++]);
            if (h < 0) return Fail("a bad \\u escape");
            *code = *code * 16 + h;
        }
        return true;
    }

    // Entered with at_ on the opening quote; the callers have checked that. It serves both string
    // values and member names.
    bool String(std::string* out) {
        ++at_;  // the opening quote
        out->clear();
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            // Without the cast, a byte from 0x80 up would be negative where char is signed and
            // would be taken for a control byte.
            if (static_cast<unsigned char>(c) < 0x20) return Fail("a control byte in a string");
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            // A backslash as the last byte leaves the loop and ends in the error for a missing
            // closing quote.
            if (at_ >= text_.size()) break;
            const char e = text_[at_++];
            switch (e) {
                case '"':
                    out->push_back('"');
                    break;
                case '\\':
                    out->push_back('\\');
                    break;
                case '/':
                    out->push_back('/');
                    break;
                case 'b':
                    out->push_back('\b');
                    break;
                case 'f':
                    out->push_back('\f');
                    break;
                case 'n':
                    out->push_back('\n');
                    break;
                case 'r':
                    out->push_back('\r');
                    break;
                case 't':
                    out->push_back('\t');
                    break;
                case 'u': {
                    long code = 0;
                    if (!Code_Unit(&code)) return false;
                    // A code point above U+FFFF comes as a surrogate pair; a lone half is no
                    // character.
                    if (code >= 0xDC00 && code <= 0xDFFF) return Fail("a lone low surrogate");
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        long low = 0;
                        if (text_.compare(at_, 2, "\\u") != 0)
                            return Fail("a high surrogate without its low half");
                        at_ += 2;
                        if (!Code_Unit(&low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF)
                            return Fail("a high surrogate without its low half");
                        // Each half carries ten bits. D83D then DE00 gives 0x10000 + (0x3D << 10)
                        // + 0x200 = 0x1F600, which the last branch below writes as F0 9F 98 80.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    // Part files escape only control bytes; other code points are written as
                    // UTF-8 for any other writer's sake.
                    if (code < 0x80) {
                        out->push_back(static_cast<char>(code));
                    } else if (code < 0x800) {
                        // Two bytes, of five and six bits: U+00E9 becomes C3 A9.
                        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
                        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
                    } else if (code < 0x10000) {
                        // Three bytes, of four, six and six bits: U+20AC becomes E2 82 AC.
                        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
                        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
                    } else {
                        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
                        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
                        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
                    }
                    break;
                }
                default:
                    return Fail("a bad escape");
            }
        }
        return Fail("a string without its closing quote");
    }

    bool Array(Json_Value* out, int depth) {
        ++at_;
        out->kind = Json_Value::Kind::Array;
        Skip_Blanks();
        // The empty array is settled before the loop, so that inside it a value must follow each
        // comma: "[1,]" fails when Value meets the bracket.
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return true;
        }
        while (true) {
            // The item is parsed in place, inside the list; after a fault the half-read item stays
            // there.
            out->items.emplace_back();
            if (!Value(&out->items.back(), depth + 1)) return false;
            Skip_Blanks();
            if (at_ >= text_.size()) return Fail("an array without its closing bracket");
            const char c = text_[at_++];
            if (c == ']') return true;
            if (c != ',') return Fail("a comma or closing bracket expected");
        }
    }

    bool Object(Json_Value* out, int depth) {
        ++at_;
        out->kind = Json_Value::Kind::Object;
        Skip_Blanks();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return true;
        }
        while (true) {
            Skip_Blanks();
            if (at_ >= text_.size() || text_[at_] != '"') return Fail("a member name expected");
            std::pair<std::string, Json_Value> member;
            if (!String(&member.first)) return false;
            Skip_Blanks();
            if (at_ >= text_.size() || text_[at_] != ':') return Fail("a colon expected");
            ++at_;
            if (!Value(&member.second, depth + 1)) return false;
            // Members keep the order of the line, and a repeated name is stored again, not merged.
            out->members.push_back(std::move(member));
            Skip_Blanks();
            if (at_ >= text_.size()) return Fail("an object without its closing brace");
            const char c = text_[at_++];
            if (c == '}') return true;
            if (c != ',') return Fail("a comma or closing brace expected");
        }
    }

    const std::string& text_;
    // The next byte to read. It stays within 0 and text_.size(), which the compare calls need, as
    // they throw for a start beyond the end.
    std::size_t at_ = 0;
};

}  // namespace

const Json_Value* Json_Value::Get(const char* key) const {
    if (kind != Kind::Object) return nullptr;
    // A search from the front: for a repeated name the first member wins.
    for (const auto& [name, value] : members)
        if (name == key) return &value;
    return nullptr;
}

// *value is reset before parsing, which gives Value the fresh node it needs. After a failure it
// may hold part of a tree and should not be used; *error is written only on failure.
bool Parse_Json_Line(const std::string& line, Json_Value* value, std::string* error) {
    *value = Json_Value{};
    Reader reader(line);
    if (reader.Value(value, 0) && reader.End()) return true;
    *error = reader.error;
    return false;
}

}  // namespace Batch
