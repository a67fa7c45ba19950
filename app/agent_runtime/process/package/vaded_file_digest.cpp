#include "app/agent_runtime/process/package/vaded_file_digest.hpp"

#include <system_error>
#include <utility>

#include "foundation/crypto/sha256.hpp"

namespace wayfern {

std::expected<VadedRuntimeDigest, VadedAppServerFailure> fileSHA256HexDigest(const std::filesystem::path& file,
                                                                             std::string label) {
  auto hex = foundation::sha256HexOfFile(file);
  if (!hex) {
    return std::unexpected(VadedAppServerFailure::packageFileReadFailed(
        std::move(label), std::system_category().message(hex.error().errorNumber)));
  }
  // The hasher always renders 64 lowercase digits.
  return *VadedRuntimeDigest::make(std::move(*hex));
}

}  // namespace wayfern
