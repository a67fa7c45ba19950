#include "libs/code_identity/vaded_runtime_digest.hpp"

#include "foundation/crypto/sha256.hpp"

namespace wayfern {

std::optional<VadedRuntimeDigest> VadedRuntimeDigest::make(std::string rawValue) {
  if (!foundation::isSha256Hex(rawValue)) return std::nullopt;
  return VadedRuntimeDigest(std::move(rawValue));
}

foundation::Json toJSON(const VadedRuntimeDigest& digest) { return foundation::Json(digest.rawValue()); }

foundation::Decoded<VadedRuntimeDigest> fromJSON(const foundation::Json& json,
                                                 foundation::JsonTag<VadedRuntimeDigest>) {
  FOUNDATION_TRY(text, foundation::decodeJSON<std::string>(json));
  auto digest = VadedRuntimeDigest::make(std::move(text));
  if (!digest) {
    return std::unexpected(foundation::dataCorrupted("Expected 64 lowercase hexadecimal characters for a digest."));
  }
  return std::move(*digest);
}

}  // namespace wayfern
