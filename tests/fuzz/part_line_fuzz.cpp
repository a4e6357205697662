// One line of a quarn_batch part file: any bytes are one JSON value or an error with its
// column, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/json_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    Batch::Json_Value value;
    std::string error;
    if (!Batch::Parse_Json_Line(line, &value, &error) && error.empty()) __builtin_trap();
    return 0;
}
