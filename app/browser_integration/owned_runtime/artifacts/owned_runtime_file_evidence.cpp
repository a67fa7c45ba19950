#include "app/browser_integration/owned_runtime/artifacts/owned_runtime_file_evidence.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {
namespace {

using Failure = MacOSOwnedBrowserRuntimeArtifactFailure;
using Kind = Failure::Kind;
using Failed = std::unexpected<Failure>;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameFile(const struct stat& first, const struct stat& second) {
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino && first.st_size == second.st_size &&
         sameTime(first.st_mtim, second.st_mtim) && sameTime(first.st_ctim, second.st_ctim);
}

// Every prefix from the first component to the file itself, each looked at without following it.
std::expected<void, Failure> checkComponents(const std::filesystem::path& file) {
  std::filesystem::path prefix = "/";
  for (const auto& component : file.relative_path()) {
    prefix /= component;
    struct stat status {};
    if (::lstat(prefix.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) {
      return Failed(Failure{Kind::pathInvalid, prefix.string(), "missing-or-symbolic-path-component"});
    }
  }
  return {};
}

}  // namespace

std::expected<OwnedRuntimeFileEvidence, MacOSOwnedBrowserRuntimeArtifactFailure> readOwnedRuntimeFile(
    const std::filesystem::path& file, const OwnedRuntimeFileRead& read) {
  const std::string path = file.string();
  const auto fileInvalid = [&](const char* reason) { return Failed(Failure{Kind::fileInvalid, path, reason}); };
  if (auto components = checkComponents(file); !components) return Failed(components.error());

  const foundation::UniqueDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (descriptor.get() < 0) return fileInvalid("open-failed");
  struct stat opened {};
  if (::fstat(descriptor.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_size < 0 ||
      static_cast<std::uint64_t>(opened.st_size) > read.limit) {
    return fileInvalid("not-regular-or-size-limit");
  }

  OwnedRuntimeFileEvidence evidence;
  foundation::Sha256 plain;
  std::array<std::uint8_t, kOwnedRuntimeReadBlockBytes> block;
  for (;;) {
    const ssize_t count = ::read(descriptor.get(), block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fileInvalid("read-failed");
    if (count == 0) break;
    const auto size = static_cast<std::uint64_t>(count);
    if (evidence.bytes + size > read.limit) return fileInvalid("size-limit");
    const std::span<const std::uint8_t> bytes(block.data(), size);
    plain.update(bytes);
    if (read.keepData) evidence.data.append(reinterpret_cast<const char*>(block.data()), size);
    evidence.bytes += size;
    if (read.afterBlock) read.afterBlock();
  }

  struct stat ended {};
  struct stat named {};
  if (::fstat(descriptor.get(), &ended) != 0 || ::lstat(file.c_str(), &named) != 0 || !sameFile(opened, ended) ||
      static_cast<std::uint64_t>(ended.st_size) != evidence.bytes || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino || !S_ISREG(named.st_mode)) {
    return fileInvalid("changed-during-read");
  }
  evidence.sha256 = foundation::lowercaseHex(plain.finish());
  evidence.status = opened;
  return evidence;
}

}  // namespace wayfern
