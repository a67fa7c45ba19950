#include "app/browser_integration/owned_runtime/artifacts/owned_node_content_digest.hpp"

#include "foundation/crypto/sha256.hpp"

namespace wayfern {

foundation::Sha256 startOwnedNodeContentDigest() {
  foundation::Sha256 digest;
  digest.update(kOwnedNodeContentDigestDomain);
  return digest;
}

std::string ownedNodeContentDigest(std::string_view bytes) {
  auto digest = startOwnedNodeContentDigest();
  digest.update(bytes);
  return foundation::lowercaseHex(digest.finish());
}

}  // namespace wayfern
