#pragma once
// Proves that the file the supervisor is about to run is a plain executable and one of ours, signed as
// the relay: a regular file (a symbolic link does not count, wherever it points) with execute
// permission, whose digest the signed manifest lists under the relay's identifier with the hardened
// flag. Keeps nothing: every launch repeats the proof. The descriptor it hands back is the file it
// checked, for the launch to run.
#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

class MacOSVadedCodeSignatureValidator;

inline constexpr std::string_view kResponsesRelayPackagePath = "Contents/Helpers/corvane-talvo-responses-relay";
inline constexpr std::string_view kResponsesRelaySigningIdentifier = "ai.corvane.talvo.responses-relay";

class MacOSResponsesRelayBundleVerifier {
 public:
  explicit MacOSResponsesRelayBundleVerifier(std::shared_ptr<const MacOSVadedCodeSignatureValidator> signatureValidator)
      : signatureValidator_(std::move(signatureValidator)) {}

  // responsesRelayExecutableInvalid(path, reason) when the attributes cannot be read or the file is not a
  // plain executable; codeSignatureInvalid or hardenedRuntimeMissing from the signature test.
  std::expected<foundation::UniqueDescriptor, VadedAppServerFailure> verify(const std::filesystem::path& executable) const;

 private:
  std::shared_ptr<const MacOSVadedCodeSignatureValidator> signatureValidator_;
};

}  // namespace wayfern
