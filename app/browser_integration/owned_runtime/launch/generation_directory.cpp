#include "app/browser_integration/owned_runtime/launch/generation_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "app/browser_integration/owned_runtime/launch/random_bytes.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kNameAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kNameAttempts = 100;

std::expected<std::string, int> randomName() {
  std::array<std::uint8_t, 8> bytes{};
  if (!fillWithRandomBytes(bytes)) return std::unexpected(errno);
  std::string name = "lc.";
  // 256 is no multiple of 62: the first characters are a little more likely, which a unique name allows.
  for (const std::uint8_t byte : bytes) name += kNameAlphabet[byte % kNameAlphabet.size()];
  return name;
}

}  // namespace

std::expected<std::filesystem::path, int> makeGenerationDirectory(const std::filesystem::path& parent) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const auto name = randomName();
    if (!name) return std::unexpected(name.error());
    const auto candidate = parent / *name;
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      // The umask may have taken bits away; the directory is new and ours.
      if (::chmod(candidate.c_str(), 0700) != 0) {
        const int error = errno;
        ::rmdir(candidate.c_str());
        return std::unexpected(error);
      }
      return candidate;
    }
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

std::expected<bool, int> isSameGenerationDirectory(const std::filesystem::path& path, FileIdentity identity) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::unexpected(errno);
  return S_ISDIR(status.st_mode) && (status.st_mode & 0777) == 0700 && status.st_uid == ::geteuid() &&
         FileIdentity::of(status) == identity;
}

}  // namespace wayfern
