#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "app/agent_runtime/process/package/code_signing_key.hpp"
#include "app/agent_runtime/process/package/vaded_code_signing_manifest.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kLargestManifest = 1 << 20;

struct Refusal {
  std::string_view step;
  CodeSignatureStatus status;
};

std::unexpected<VadedAppServerFailure> invalid(std::string_view label, Refusal refusal) {
  return std::unexpected(VadedAppServerFailure::codeSignatureInvalid(
      std::string(label), std::string(refusal.step) + std::to_string(static_cast<std::int32_t>(refusal.status))));
}

Refusal validationFailed(CodeSignatureStatus status) { return {"validation-status=", status}; }

// The manifest, once its signature verifies with `publicKey` and it names the key's team.
std::expected<VadedCodeSigningManifest, Refusal> readManifest(std::span<const std::uint8_t> publicKey,
                                                              const std::filesystem::path& path) {
  const auto manifestFile = foundation::readRegularFile(path, kLargestManifest);
  if (!manifestFile) return std::unexpected(validationFailed(CodeSignatureStatus::manifestUnreadable));
  const auto signatureFile = foundation::readRegularFile(codeSigningSignaturePath(path), kLargestManifest);
  if (!signatureFile) return std::unexpected(validationFailed(CodeSignatureStatus::signatureUnreadable));
  const std::string& signature = signatureFile->bytes;
  const std::span signatureBytes(reinterpret_cast<const std::uint8_t*>(signature.data()), signature.size());
  if (!isValidCodeSigningSignature(publicKey, manifestFile->bytes, signatureBytes)) {
    return std::unexpected(validationFailed(CodeSignatureStatus::signatureInvalid));
  }
  const auto json = foundation::readJson(manifestFile->bytes);
  if (!json) return std::unexpected(validationFailed(CodeSignatureStatus::manifestMalformed));
  auto manifest = foundation::decodeJSON<VadedCodeSigningManifest>(*json);
  if (!manifest) return std::unexpected(validationFailed(CodeSignatureStatus::manifestMalformed));
  if (manifest->team != codeSigningTeamIdentifier(publicKey)) {
    return std::unexpected(validationFailed(CodeSignatureStatus::teamMismatch));
  }
  return std::move(*manifest);
}

}  // namespace

MacOSVadedCodeSignatureValidator::MacOSVadedCodeSignatureValidator(std::vector<std::uint8_t> publicKey,
                                                                   std::filesystem::path manifest)
    : publicKey_(std::move(publicKey)), manifest_(std::move(manifest)) {}

std::expected<std::vector<foundation::UniqueDescriptor>, VadedAppServerFailure> MacOSVadedCodeSignatureValidator::validate(
    std::span<const CodeSignatureSubject> subjects) const {
  std::optional<VadedCodeSigningManifest> manifest;
  std::vector<foundation::UniqueDescriptor> files;
  for (const auto& [executable, label, identifier] : subjects) {
    // The file opened here is the one digested below and handed out, even if the path is replaced
    // meanwhile; a FIFO must not block the open.
    foundation::UniqueDescriptor file(::open(executable.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.isOpen()) {
      return invalid(label, {"create-status=", errno == ENOENT ? CodeSignatureStatus::executableMissing
                                                               : CodeSignatureStatus::executableUnreadable});
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
      return invalid(label, {"create-status=", CodeSignatureStatus::executableNotRegularFile});
    }

    if (publicKey_.size() != kCodeSigningKeySize) {
      return invalid(label, {"requirement-status=", CodeSignatureStatus::publicKeyInvalid});
    }
    if (identifier.empty()) return invalid(label, {"requirement-status=", CodeSignatureStatus::identifierEmpty});

    if (!manifest) {
      auto read = readManifest(publicKey_, manifest_);
      if (!read) return invalid(label, read.error());
      manifest = std::move(*read);
    }
    const VadedCodeSigningManifestEntry* entry = manifest->entryFor(identifier);
    if (!entry) return invalid(label, validationFailed(CodeSignatureStatus::identifierNotListed));
    const auto digest = foundation::sha256HexOfOpenFile(file.get(), executable);
    if (!digest) return invalid(label, validationFailed(CodeSignatureStatus::executableReadFailed));
    if (*digest != entry->sha256.rawValue()) return invalid(label, validationFailed(CodeSignatureStatus::digestMismatch));

    if (!entry->hardenedRuntime) {
      return std::unexpected(VadedAppServerFailure::hardenedRuntimeMissing(std::string(label)));
    }
    files.push_back(std::move(file));
  }
  return files;
}

std::expected<foundation::UniqueDescriptor, VadedAppServerFailure> MacOSVadedCodeSignatureValidator::validate(
    const std::filesystem::path& executable, std::string_view label, std::string_view identifier) const {
  const CodeSignatureSubject subject{executable, label, identifier};
  auto files = validate(std::span(&subject, 1));
  if (!files) return std::unexpected(std::move(files.error()));
  return std::move(files->front());
}

}  // namespace wayfern
