#pragma once
// Bytes from the kernel's cryptographic random source (getrandom).
#include <cstdint>
#include <span>

namespace wayfern {

// False when the source fails; the bytes are then unspecified.
bool fillWithRandomBytes(std::span<std::uint8_t> bytes);

}  // namespace wayfern
