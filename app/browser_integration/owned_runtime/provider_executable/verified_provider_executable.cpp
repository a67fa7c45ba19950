#include "app/browser_integration/owned_runtime/provider_executable/verified_provider_executable.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "app/browser_integration/owned_runtime/launch/file_identity.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/errno_text.hpp"

namespace wayfern {
namespace {

std::unexpected<ProviderExecutableFailure> unavailable(const std::filesystem::path& provider, std::string reason) {
  return std::unexpected(ProviderExecutableFailure{ProviderExecutableFailure::Kind::unavailable,
                                                   "the provider executable " + provider.string() + " " + reason});
}

}  // namespace

std::expected<platform::ExecutableFile, ProviderExecutableFailure> openVerifiedProviderExecutable(
    const std::filesystem::path& provider, const std::string& expectedSha256) {
  struct stat named {};
  if (::lstat(provider.c_str(), &named) != 0) {
    return unavailable(provider, "cannot be examined: " + foundation::errnoText(errno));
  }
  if (!S_ISREG(named.st_mode)) return unavailable(provider, "is not a regular file");
  if ((named.st_mode & 0111) == 0) return unavailable(provider, "has no execute permission");
  auto file =
      std::make_shared<foundation::UniqueDescriptor>(::open(provider.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file->isOpen()) return unavailable(provider, "cannot be opened: " + foundation::errnoText(errno));
  struct stat opened {};
  if (::fstat(file->get(), &opened) != 0 || FileIdentity::of(opened) != FileIdentity::of(named)) {
    return unavailable(provider, "was replaced while it was opened");
  }
  // Whoever else could write it could change it between the hash and the launch.
  if ((opened.st_mode & (S_IWGRP | S_IWOTH)) != 0) return unavailable(provider, "may be written by group or others");
  const auto digest = foundation::sha256HexOfOpenFile(file->get(), provider);
  if (!digest) return unavailable(provider, "cannot be read: " + digest.error().describe());
  if (*digest != expectedSha256) {
    return std::unexpected(ProviderExecutableFailure{ProviderExecutableFailure::Kind::identityChanged, {}});
  }
  return platform::ExecutableFile(std::move(file), provider);
}

}  // namespace wayfern
