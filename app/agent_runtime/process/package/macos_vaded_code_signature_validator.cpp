#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"

namespace wayfern {
namespace {

VadedAppServerFailure failureOf(const ExecutableIdentityRefusal& refusal) {
  if (refusal.kind == ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing) {
    return VadedAppServerFailure::hardenedRuntimeMissing(refusal.label);
  }
  return VadedAppServerFailure::codeSignatureInvalid(refusal.label, refusal.reason);
}

}  // namespace

std::expected<std::vector<foundation::UniqueDescriptor>, VadedAppServerFailure> MacOSVadedCodeSignatureValidator::validate(
    std::span<const CodeSignatureSubject> subjects) const {
  auto files = verify(subjects);
  if (!files) return std::unexpected(failureOf(files.error()));
  return std::move(*files);
}

std::expected<foundation::UniqueDescriptor, VadedAppServerFailure> MacOSVadedCodeSignatureValidator::validate(
    const std::filesystem::path& executable, std::string_view label, std::string_view identifier) const {
  auto file = verify(executable, label, identifier);
  if (!file) return std::unexpected(failureOf(file.error()));
  return std::move(*file);
}

}  // namespace wayfern
