// Reading one line of JSON, as the batch runner's part files hold them: objects, arrays,
// strings, numbers, true, false and null. Numbers keep their text, so that a float or a
// 64-bit integer is read back exactly. Every file may be hostile: nesting is limited, the
// whole line must be one value, and any fault gives an error with its column.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Batch {

struct Json_Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a number's text, or a string's bytes
    std::vector<Json_Value> items;
    std::vector<std::pair<std::string, Json_Value>> members;

    // The member `key` of an object; null when absent or not an object.
    const Json_Value* Get(const char* key) const;
};

constexpr int Json_Depth_Limit = 16;

// False with the reason and column in *error.
bool Parse_Json_Line(const std::string& line, Json_Value* value, std::string* error);

}  // namespace Batch
