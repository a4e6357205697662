// SHA-256 of a byte string, as lower-case hex (64 digits), through libcrypto.
#pragma once

#include <string>
#include <string_view>

namespace Batch {

std::string Sha256_Hex(std::string_view bytes);

}  // namespace Batch
