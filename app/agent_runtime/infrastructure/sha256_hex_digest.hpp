#pragma once
// The one text form of a SHA-256 digest the application writes and compares.
#include <string>

#include "foundation/crypto/sha256.hpp"

namespace wayfern {

// 64 lowercase hexadecimal characters, two per byte in byte order.
std::string sha256HexDigest(const foundation::Sha256Digest& digest);

}  // namespace wayfern
