#include "app/browser_integration/owned_runtime/artifacts/owned_node_content_digest.hpp"

#include "foundation/crypto/sha256.hpp"

namespace wayfern {

std::string ownedNodeContentDigest(std::string_view plainSHA256) {
  return foundation::sha256Hex(std::string(kOwnedNodeContentDigestDomain) + std::string(plainSHA256));
}

}  // namespace wayfern
