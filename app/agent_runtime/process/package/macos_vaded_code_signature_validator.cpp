#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/agent_runtime/process/package/code_signing_key.hpp"
#include "app/agent_runtime/process/package/vaded_code_signing_manifest.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kLargestManifest = 1 << 20;

class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  ~OpenFile() { ::close(descriptor_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

std::string statusText(CodeSignatureStatus status) { return std::to_string(static_cast<std::int32_t>(status)); }

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  bytes.resize(kLargestManifest + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad() || in.gcount() > static_cast<std::streamsize>(kLargestManifest)) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

MacOSVadedCodeSignatureValidator::MacOSVadedCodeSignatureValidator(std::vector<std::uint8_t> publicKey,
                                                                   std::filesystem::path manifest)
    : publicKey_(std::move(publicKey)), manifest_(std::move(manifest)) {}

std::expected<void, VadedAppServerFailure> MacOSVadedCodeSignatureValidator::validate(
    const std::filesystem::path& executable, std::string_view label, std::string_view identifier) const {
  const auto invalid = [label](std::string_view step, CodeSignatureStatus status) {
    return std::unexpected(
        VadedAppServerFailure::codeSignatureInvalid(std::string(label), std::string(step) + statusText(status)));
  };

  // The file opened here is the one digested below, even if the path is replaced meanwhile; a FIFO
  // must not block the open.
  const int descriptor = ::open(executable.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    return invalid("create-status=", errno == ENOENT ? CodeSignatureStatus::executableMissing
                                                     : CodeSignatureStatus::executableUnreadable);
  }
  const OpenFile file(descriptor);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return invalid("create-status=", CodeSignatureStatus::executableNotRegularFile);
  }

  if (publicKey_.size() != kCodeSigningKeySize) {
    return invalid("requirement-status=", CodeSignatureStatus::publicKeyInvalid);
  }
  if (identifier.empty()) return invalid("requirement-status=", CodeSignatureStatus::identifierEmpty);

  const auto manifestBytes = readSmallFile(manifest_);
  if (!manifestBytes) return invalid("validation-status=", CodeSignatureStatus::manifestUnreadable);
  const auto signature = readSmallFile(codeSigningSignaturePath(manifest_));
  if (!signature) return invalid("validation-status=", CodeSignatureStatus::signatureUnreadable);
  const std::span signatureBytes(reinterpret_cast<const std::uint8_t*>(signature->data()), signature->size());
  if (!isValidCodeSigningSignature(publicKey_, *manifestBytes, signatureBytes)) {
    return invalid("validation-status=", CodeSignatureStatus::signatureInvalid);
  }
  const auto json = foundation::readJson(*manifestBytes);
  if (!json) return invalid("validation-status=", CodeSignatureStatus::manifestMalformed);
  const auto manifest = foundation::decodeJSON<VadedCodeSigningManifest>(*json);
  if (!manifest) return invalid("validation-status=", CodeSignatureStatus::manifestMalformed);
  if (manifest->team != codeSigningTeamIdentifier(publicKey_)) {
    return invalid("validation-status=", CodeSignatureStatus::teamMismatch);
  }
  const VadedCodeSigningManifestEntry* entry = manifest->entryFor(identifier);
  if (!entry) return invalid("validation-status=", CodeSignatureStatus::identifierNotListed);
  const auto digest = foundation::sha256HexOfFile("/proc/self/fd/" + std::to_string(file.get()));
  if (!digest) return invalid("validation-status=", CodeSignatureStatus::executableReadFailed);
  if (*digest != entry->sha256.rawValue()) return invalid("validation-status=", CodeSignatureStatus::digestMismatch);

  if (!entry->hardenedRuntime) {
    return std::unexpected(VadedAppServerFailure::hardenedRuntimeMissing(std::string(label)));
  }
  return {};
}

}  // namespace wayfern
