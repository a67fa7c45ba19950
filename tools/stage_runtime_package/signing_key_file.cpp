#include "tools/stage_runtime_package/signing_key_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"

namespace wayfern::staging {
namespace {

namespace fs = std::filesystem;
using Failed = std::unexpected<StagingFailure>;

constexpr std::size_t kKeyFileSize = 2 * kCodeSigningKeySize;
// A larger file is no key file of ours and is not read.
constexpr std::size_t kLargestKeyFile = 4096;

std::string octal(::mode_t mode) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%04o", static_cast<unsigned>(mode & 07777));
  return text.data();
}

StagingFailure systemFailure(const std::string& what, const fs::path& path, int error) {
  return {what + " " + path.string() + ": " + std::strerror(error)};
}

// Nothing when the file does not exist. The owner and mode judged are those of the descriptor the
// bytes came from.
std::expected<std::optional<std::vector<std::uint8_t>>, StagingFailure> readKeyFile(const fs::path& file) {
  const auto contents = foundation::readRegularFile(file, kLargestKeyFile, foundation::SymbolicLinks::refuse);
  if (!contents && contents.error().kind == foundation::FileReadFailure::Kind::notFound) return std::nullopt;
  if (!contents) return Failed(StagingFailure{"cannot read the signing key: " + contents.error().describe()});
  const struct stat& status = contents->status;
  if (status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0600) {
    return Failed(StagingFailure{"the signing key " + file.string() +
                                 " must be a regular file of the current user with mode 0600, not mode " +
                                 octal(status.st_mode) + "; delete it and build again to make a new one"});
  }
  return std::vector<std::uint8_t>(contents->bytes.begin(), contents->bytes.end());
}

std::expected<CodeSigningKeyPair, StagingFailure> decodeKeyPair(const fs::path& file,
                                                                const std::vector<std::uint8_t>& bytes) {
  const StagingFailure damaged{"the signing key " + file.string() +
                               " does not hold a matching Ed25519 key pair; delete it and build again to make a "
                               "new one"};
  if (bytes.size() != kKeyFileSize) return Failed(damaged);
  CodeSigningKeyPair pair{{bytes.begin(), bytes.begin() + kCodeSigningKeySize},
                          {bytes.begin() + kCodeSigningKeySize, bytes.end()}};
  constexpr std::string_view kProbe = "signing key probe";
  const auto signature = signWithCodeSigningKey(pair.privateKey, kProbe);
  if (!signature || !isValidCodeSigningSignature(pair.publicKey, kProbe, *signature)) return Failed(damaged);
  return pair;
}

std::expected<void, StagingFailure> createPrivateDirectory(const fs::path& directory) {
  if (::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return Failed(systemFailure("cannot create the signing key's directory", directory, errno));
}

}  // namespace

std::expected<CodeSigningKeyPair, StagingFailure> loadOrCreateSigningKey(const fs::path& file) {
  auto existing = readKeyFile(file);
  if (!existing) return Failed(existing.error());
  if (*existing) return decodeKeyPair(file, **existing);

  if (auto created = createPrivateDirectory(file.parent_path()); !created) return Failed(created.error());
  auto pair = generateCodeSigningKeyPair();
  if (!pair) return Failed(StagingFailure{"cannot make a signing key: " + pair.error().reason});
  std::vector<std::uint8_t> bytes = pair->privateKey;
  bytes.insert(bytes.end(), pair->publicKey.begin(), pair->publicKey.end());
  const auto written = foundation::writeFileAtomically(
      file, bytes, {.mode = 0600, .replace = foundation::ReplacePolicy::failIfExists});
  if (written) return std::move(*pair);
  // Another build of the same tree made one first: use that one.
  if (written.error().stage == foundation::AtomicWriteFailure::Stage::destinationExists) {
    return loadOrCreateSigningKey(file);
  }
  return Failed(StagingFailure{"cannot write the signing key: " + written.error().describe()});
}

}  // namespace wayfern::staging
