// quarn_batch's command line: any arguments parse or give an error message, never a crash.
// The input is split at zero bytes and newlines into the arguments after the program's name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments = {"quarn_batch"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0' || c == '\n') {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) arguments.push_back(current);
    Batch::Options options;
    std::string error;
    if (!Batch::Parse_Options(arguments, &options, &error) && error.empty()) __builtin_trap();
    return 0;
}
