// CRC-32 as zip and PNG carry it: the reflected polynomial 0xEDB88320, initial and final value
// 0xFFFFFFFF ("123456789" gives 0xCBF43926). PNG chunks and replay files are checked with it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvane::Platform {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

}  // namespace Orvane::Platform
