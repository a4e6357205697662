// Number reading as the original C runtime's atoi does it, on every platform: leading white
// space skipped, an optional sign, decimal digits up to the first non-digit; text without
// digits reads as 0. A value beyond the 32-bit range gives INT_MAX or INT_MIN instead of the
// undefined result of the C library's own atoi.
#pragma once

namespace Orvane::Platform {

int Atoi(const char* text);

}  // namespace Orvane::Platform
