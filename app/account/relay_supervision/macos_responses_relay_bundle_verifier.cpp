#include "app/account/relay_supervision/macos_responses_relay_bundle_verifier.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"

namespace wayfern {

std::expected<foundation::UniqueDescriptor, VadedAppServerFailure> MacOSResponsesRelayBundleVerifier::verify(
    const std::filesystem::path& executable) const {
  struct stat attributes {};
  // Not following links: a link at the relay's place is refused, not resolved.
  if (::lstat(executable.c_str(), &attributes) != 0) {
    return std::unexpected(VadedAppServerFailure::responsesRelayExecutableInvalid(executable.string(), std::strerror(errno)));
  }
  if (!S_ISREG(attributes.st_mode) || (attributes.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) {
    return std::unexpected(
        VadedAppServerFailure::responsesRelayExecutableInvalid(executable.string(), "not a regular executable"));
  }
  return signatureValidator_->validate(executable, kResponsesRelayPackagePath, kResponsesRelaySigningIdentifier);
}

}  // namespace wayfern
