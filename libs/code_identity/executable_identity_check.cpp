#include "libs/code_identity/executable_identity_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kLargestManifest = 1 << 20;

struct Refusal {
  std::string_view step;
  CodeSignatureStatus status;
};

std::unexpected<ExecutableIdentityRefusal> invalid(std::string_view label, Refusal refusal) {
  return std::unexpected(ExecutableIdentityRefusal{
      ExecutableIdentityRefusal::Kind::invalid, std::string(label),
      std::string(refusal.step) + std::to_string(static_cast<std::int32_t>(refusal.status))});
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

// Steps 2 to 4 for an open file; the manifest is read into `manifest` the first time.
std::expected<void, ExecutableIdentityRefusal> verifyOpened(std::span<const std::uint8_t> publicKey,
                                                            const std::filesystem::path& manifestPath,
                                                            FileDigestCache& digests,
                                                            std::optional<VadedCodeSigningManifest>& manifest,
                                                            int descriptor, const std::filesystem::path& file,
                                                            std::string_view label, std::string_view identifier) {
  if (publicKey.size() != kCodeSigningKeySize) {
    return invalid(label, {"requirement-status=", CodeSignatureStatus::publicKeyInvalid});
  }
  if (identifier.empty()) return invalid(label, {"requirement-status=", CodeSignatureStatus::identifierEmpty});

  if (!manifest) {
    auto read = readManifest(publicKey, manifestPath);
    if (!read) return invalid(label, read.error());
    manifest = std::move(*read);
  }
  const VadedCodeSigningManifestEntry* entry = manifest->entryFor(identifier);
  if (!entry) return invalid(label, validationFailed(CodeSignatureStatus::identifierNotListed));
  const auto digest = digests.digestOfOpenFile(descriptor, file);
  if (!digest) return invalid(label, validationFailed(CodeSignatureStatus::executableReadFailed));
  if (*digest != entry->sha256.rawValue()) return invalid(label, validationFailed(CodeSignatureStatus::digestMismatch));

  if (!entry->hardenedRuntime) {
    return std::unexpected(
        ExecutableIdentityRefusal{ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing, std::string(label), {}});
  }
  return {};
}

}  // namespace

std::int32_t ExecutableIdentityRefusal::status() const {
  const auto equals = reason.rfind('=');
  if (equals == std::string::npos) return 0;
  std::int32_t status = 0;
  std::from_chars(reason.data() + equals + 1, reason.data() + reason.size(), status);
  return status;
}

ExecutableIdentityCheck::ExecutableIdentityCheck(std::vector<std::uint8_t> publicKey, std::filesystem::path manifest)
    : ExecutableIdentityCheck(std::move(publicKey), std::move(manifest), std::make_shared<FileDigestCache>()) {}

ExecutableIdentityCheck::ExecutableIdentityCheck(std::vector<std::uint8_t> publicKey, std::filesystem::path manifest,
                                                 std::shared_ptr<FileDigestCache> digests)
    : publicKey_(std::move(publicKey)), manifest_(std::move(manifest)), digests_(std::move(digests)) {}

ExecutableIdentityCheck ExecutableIdentityCheck::overManifest(std::filesystem::path manifest) const {
  return ExecutableIdentityCheck(publicKey_, std::move(manifest), digests_);
}

void ExecutableIdentityCheck::rememberDigest(const struct ::stat& status, std::string sha256) const {
  digests_->remember(status, std::move(sha256));
}

std::expected<std::vector<foundation::UniqueDescriptor>, ExecutableIdentityRefusal> ExecutableIdentityCheck::verify(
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
    auto verified = verifyOpened(publicKey_, manifest_, *digests_, manifest, file.get(), executable, label, identifier);
    if (!verified) return std::unexpected(std::move(verified.error()));
    files.push_back(std::move(file));
  }
  return files;
}

std::expected<foundation::UniqueDescriptor, ExecutableIdentityRefusal> ExecutableIdentityCheck::verify(
    const std::filesystem::path& executable, std::string_view label, std::string_view identifier) const {
  const CodeSignatureSubject subject{executable, label, identifier};
  auto files = verify(std::span(&subject, 1));
  if (!files) return std::unexpected(std::move(files.error()));
  return std::move(files->front());
}

std::expected<void, ExecutableIdentityRefusal> ExecutableIdentityCheck::verifyOpenFile(
    int descriptor, const std::filesystem::path& file, std::string_view label, std::string_view identifier) const {
  std::optional<VadedCodeSigningManifest> manifest;
  return verifyOpened(publicKey_, manifest_, *digests_, manifest, descriptor, file, label, identifier);
}

std::expected<std::string, ExecutableIdentityRefusal> ExecutableIdentityCheck::signingTeam(std::string_view label) const {
  if (publicKey_.size() != kCodeSigningKeySize) {
    return invalid(label, {"requirement-status=", CodeSignatureStatus::publicKeyInvalid});
  }
  auto manifest = readManifest(publicKey_, manifest_);
  if (!manifest) return invalid(label, manifest.error());
  return std::move(manifest->team);
}

}  // namespace wayfern
