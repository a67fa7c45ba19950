#pragma once
// The code-identity check (libs/code_identity/executable_identity_check.hpp) answering in the agent
// runtime's failures: a refusal is codeSignatureInvalid(label, reason), or hardenedRuntimeMissing(label)
// for an entry without the "hardened-runtime" flag. Whoever needs only the check takes it as its base.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "libs/code_identity/executable_identity_check.hpp"

namespace wayfern {

class MacOSVadedCodeSignatureValidator : public ExecutableIdentityCheck {
 public:
  using ExecutableIdentityCheck::ExecutableIdentityCheck;

  std::expected<std::vector<foundation::UniqueDescriptor>, VadedAppServerFailure> validate(
      std::span<const CodeSignatureSubject> subjects) const;
  std::expected<foundation::UniqueDescriptor, VadedAppServerFailure> validate(const std::filesystem::path& executable,
                                                                             std::string_view label,
                                                                             std::string_view identifier) const;
};

}  // namespace wayfern
