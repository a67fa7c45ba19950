#include "app/agent_runtime/infrastructure/sha256_hex_digest.hpp"

namespace wayfern {

std::string sha256HexDigest(const foundation::Sha256Digest& digest) { return foundation::lowercaseHex(digest); }

}  // namespace wayfern
