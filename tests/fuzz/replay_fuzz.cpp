// Replay files: any bytes are refused with a reason, or read as a replay that writes back to
// exactly those bytes. Each input is tried as it is and with its checksum made to match, so
// that the search reaches the checks behind the checksum.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "replay/replay_format.h"

namespace {

void Check(const std::vector<std::uint8_t>& bytes) {
    Replay::Replay_File replay;
    std::string error;
    if (!Replay::Decode_Replay(bytes.data(), bytes.size(), &replay, &error)) {
        if (error.empty()) std::abort();
        return;
    }
    if (Replay::Encode_Replay(replay) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    Check(bytes);
    if (size >= 4) {
        const std::uint32_t crc = Replay::Crc32(bytes.data(), size - 4);
        for (int i = 0; i < 4; ++i)
            bytes[size - 4 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(crc >> (8 * i));
        Check(bytes);
    }
    return 0;
}
