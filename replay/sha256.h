// SHA-256 (FIPS 180-4) of bytes in memory, for the hash by which a page's content security
// policy allows its own inline script.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Replay {

// The 32-byte digest of the text.
std::array<std::uint8_t, 32> Sha256(const std::string& text);

// The digest in base64 (the form a content security policy's 'sha256-...' source takes).
std::string Sha256_Base64(const std::string& text);

}  // namespace Replay
