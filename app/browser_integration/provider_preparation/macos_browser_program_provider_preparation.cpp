#include "app/browser_integration/provider_preparation/macos_browser_program_provider_preparation.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Failure = MacOSBrowserProgramProviderPreparationFailure;
using Kind = Failure::Kind;

constexpr ::mode_t kPrivateDirectoryMode = 0700;
constexpr fs::perms kPreparedExecutablePermissions = fs::perms(0500);
constexpr std::string_view kNotOwnedDirectory = "not-owned-nonsymbolic-directory";

std::unexpected<Failure> failure(Kind kind, const fs::path& path, std::string reason) {
  return std::unexpected(Failure{kind, path.string(), std::move(reason)});
}

bool linkStatusReadable(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool isOwnedDirectory(const struct stat& status) { return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid(); }

// A copy on a file system mounted noexec could never be started by the agent runtime.
std::expected<void, Failure> executableMount(const fs::path& directory, const fs::path& executable) {
  struct statvfs mount {};
  if (::statvfs(directory.c_str(), &mount) == 0 && (mount.f_flag & ST_NOEXEC) != 0)
    return failure(Kind::destinationInvalid, executable, "noexec-mount");
  return {};
}

}  // namespace

MacOSBrowserProgramProviderPreparation::MacOSBrowserProgramProviderPreparation(
    fs::path sourceExecutableURL, fs::path applicationSupportDirectoryURL,
    std::shared_ptr<const ExecutableIdentityCheck> identityCheck)
    : sourceExecutableURL_(sourceExecutableURL.lexically_normal()),
      applicationSupportDirectoryURL_(applicationSupportDirectoryURL.lexically_normal()),
      identityCheck_(std::move(identityCheck)) {}

MacOSBrowserProgramProviderPreparation::Result<MacOSBrowserProgramProviderPreparation>
MacOSBrowserProgramProviderPreparation::resolve(const fs::path& resourceFolder,
                                                const platform::ApplicationLocations& locations,
                                                std::shared_ptr<const ExecutableIdentityCheck> identityCheck) {
  const auto dataHome = locations.dataHome();
  if (!dataHome) return failure(Kind::applicationSupportUnavailable, dataHome.error().path, dataHome.error().describe());
  // "Resources/" names the same folder as "Resources": its parent is the package's Contents either way.
  fs::path resources = resourceFolder.lexically_normal();
  if (!resources.has_filename()) resources = resources.parent_path();
  return MacOSBrowserProgramProviderPreparation(resources.parent_path() / "Helpers" / kBrowserProgramProviderFileName,
                                                *dataHome,
      std::move(identityCheck));
}

fs::path MacOSBrowserProgramProviderPreparation::providerDirectory() const {
  return applicationSupportDirectoryURL_ / platform::kApplicationSupportFolderName / "Browser" / "Provider";
}

fs::path MacOSBrowserProgramProviderPreparation::expectedExecutablePath(std::string_view sha256) const {
  return providerDirectory() / sha256 / kBrowserProgramProviderFileName;
}

MacOSBrowserProgramProviderPreparation::Result<BrowserProgramProviderValidation>
MacOSBrowserProgramProviderPreparation::validateExecutable(const fs::path& executable,
                                                           const std::optional<std::string>& expectedSHA256,
                                                           bool ownerRequired) const {
  return validateBrowserProgramProviderExecutable(*identityCheck_, executable, expectedSHA256, ownerRequired);
}

MacOSBrowserProgramProviderPreparation::Result<BrowserProgramProviderValidation>
MacOSBrowserProgramProviderPreparation::validatePrepared(const fs::path& executable,
                                                         const std::string& expectedSHA256) const {
  auto validation = validateExecutable(executable, expectedSHA256, true);
  if (!validation) {
    const auto& refused = validation.error();
    return failure(Kind::destinationInvalid, executable.lexically_normal(),
                   fmt::format("{}:{}", text(refused.kind), refused.reason));
  }
  return validation;
}

MacOSBrowserProgramProviderPreparation::Result<void> MacOSBrowserProgramProviderPreparation::ensurePreparationDirectory(
    const fs::path& directory, ::mode_t mode, bool sharedFolder) {
  const fs::path path = directory.lexically_normal();
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) return failure(Kind::directoryInvalid, path, fmt::format("lstat-errno={}", errno));
    if (sharedFolder) {
      std::error_code error;
      fs::create_directory(path, error);
      if (error && !linkStatusReadable(path)) return failure(Kind::directoryCreationFailed, path, error.message());
    } else if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
      return failure(Kind::directoryCreationFailed, path, fmt::format("mkdir-errno={}", errno));
    }
  }
  if (::lstat(path.c_str(), &status) != 0 || !isOwnedDirectory(status))
    return failure(Kind::directoryInvalid, path, std::string(kNotOwnedDirectory));
  if (!sharedFolder && (status.st_mode & 0777) != mode)
    return failure(Kind::directoryInvalid, path, fmt::format("permissions={},expected={}", status.st_mode & 0777, mode));
  return {};
}

MacOSBrowserProgramProviderPreparation::Result<MacOSBrowserProgramProviderLocation>
MacOSBrowserProgramProviderPreparation::prepare() const {
  const auto source = validateExecutable(sourceExecutableURL_, std::nullopt, false);
  if (!source) return std::unexpected(source.error());
  const std::string& digest = source->sha256;

  struct stat root {};
  if (::lstat(applicationSupportDirectoryURL_.c_str(), &root) != 0)
    return failure(Kind::directoryInvalid, applicationSupportDirectoryURL_, fmt::format("lstat-errno={}", errno));
  if (!isOwnedDirectory(root))
    return failure(Kind::directoryInvalid, applicationSupportDirectoryURL_, std::string(kNotOwnedDirectory));
  const fs::path shared = applicationSupportDirectoryURL_ / platform::kApplicationSupportFolderName;
  for (const auto& [directory, isShared] : {std::pair{shared, true}, std::pair{shared / "Browser", false},
                                            std::pair{providerDirectory(), false},
                                            std::pair{providerDirectory() / digest, false}}) {
    if (auto made = ensurePreparationDirectory(directory, kPrivateDirectoryMode, isShared); !made)
      return std::unexpected(made.error());
  }
  const fs::path prepared = expectedExecutablePath(digest);
  if (auto mount = executableMount(prepared.parent_path(), prepared); !mount) return std::unexpected(mount.error());

  if (linkStatusReadable(prepared)) {
    auto validation = validatePrepared(prepared, digest);
    if (!validation) return std::unexpected(validation.error());
    return MacOSBrowserProgramProviderLocation{applicationSupportDirectoryURL_, prepared, validation->sha256,
                                               validation->architectures};
  }
  return stageAndMove(prepared, digest);
}

MacOSBrowserProgramProviderPreparation::Result<MacOSBrowserProgramProviderLocation>
MacOSBrowserProgramProviderPreparation::stageAndMove(const fs::path& prepared, const std::string& sha256) const {
  const fs::path staged = providerDirectory() / (".provider-" + foundation::Uuid::random().lowercaseText() + ".tmp");
  // The staged copy goes on every way out, success included; a failure to remove it changes nothing.
  struct StagedCopy {
    const fs::path& path;
    ~StagedCopy() {
      if (linkStatusReadable(path)) ::unlink(path.c_str());
    }
  } removal{staged};

  std::error_code error;
  fs::copy_file(sourceExecutableURL_, staged, fs::copy_options::none, error);
  if (error) return failure(Kind::copyFailed, staged, error.message());
  fs::permissions(staged, kPreparedExecutablePermissions, fs::perm_options::replace, error);
  if (error) return failure(Kind::permissionUpdateFailed, staged, error.message());
  if (auto validation = validatePrepared(staged, sha256); !validation) return std::unexpected(validation.error());

  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, prepared.c_str(), RENAME_NOREPLACE) != 0) {
    const int renameError = errno;
    // Another preparer won the race: its copy is validated and used like ours would be.
    if (renameError != EEXIST || !linkStatusReadable(prepared))
      return failure(Kind::moveFailed, prepared, fmt::format("renamex-noreplace-errno={}", renameError));
  }
  auto validation = validatePrepared(prepared, sha256);
  if (!validation) return std::unexpected(validation.error());
  return MacOSBrowserProgramProviderLocation{applicationSupportDirectoryURL_, prepared, validation->sha256,
                                             validation->architectures};
}

MacOSBrowserProgramProviderPreparation::Result<void> MacOSBrowserProgramProviderPreparation::verifyPrepared(
    const MacOSBrowserProgramProviderLocation& location) const {
  const fs::path executable = location.executableURL.lexically_normal();
  if (location.applicationSupportDirectoryURL.lexically_normal() != applicationSupportDirectoryURL_ ||
      executable != expectedExecutablePath(location.sha256))
    return failure(Kind::destinationInvalid, executable, "prepared-location-mismatch");
  if (auto mount = executableMount(executable.parent_path(), executable); !mount) return std::unexpected(mount.error());
  const auto validation = validatePrepared(executable, location.sha256);
  if (!validation) return std::unexpected(validation.error());
  if (validation->architectures != location.architectures)
    return failure(Kind::destinationInvalid, executable, "prepared-architecture-mismatch");
  return {};
}

}  // namespace wayfern
