#include "app/browser_integration/owned_runtime/broker/broker_provider_executable.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "app/browser_integration/owned_runtime/launch/file_identity.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

std::expected<platform::ExecutableFile, MacOSOwnedBrowserBrokerFailure> openVerifiedBrokerProvider(
    const std::filesystem::path& provider, const std::string& expectedSha256) {
  const auto invalid =
      std::unexpected(MacOSOwnedBrowserBrokerFailure::of(MacOSOwnedBrowserBrokerFailure::Case::artifactInvalid));
  struct stat named {};
  if (::lstat(provider.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || (named.st_mode & 0111) == 0) return invalid;
  auto file =
      std::make_shared<foundation::UniqueDescriptor>(::open(provider.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened {};
  if (!file->isOpen() || ::fstat(file->get(), &opened) != 0 || FileIdentity::of(opened) != FileIdentity::of(named)) {
    return invalid;
  }
  // Whoever else could write it could change it between the hash and the launch.
  if ((opened.st_mode & (S_IWGRP | S_IWOTH)) != 0) return invalid;
  const auto digest = foundation::sha256HexOfOpenFile(file->get(), provider);
  if (!digest || *digest != expectedSha256) return invalid;
  return platform::ExecutableFile(std::move(file), provider);
}

}  // namespace wayfern
