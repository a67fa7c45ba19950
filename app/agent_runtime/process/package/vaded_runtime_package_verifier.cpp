#include "app/agent_runtime/process/package/vaded_runtime_package_verifier.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/agent_runtime/process/package/vaded_file_digest.hpp"
#include "app/agent_runtime/process/package/vaded_runtime_verification_record.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Failed = std::unexpected<VadedAppServerFailure>;

constexpr std::string_view kLockLabel = "vaded-runtime-lock.json";
constexpr std::string_view kMetadataFile = "vaded-package.json";

constexpr std::string_view kEntrypoint = "bin/vaded-app-server";
constexpr std::size_t kLargestMetadata = 64 * 1024;

struct SignedExecutable {
  std::string_view relativePath;
  std::string_view identifier;
};

// Sorted by relative path, the order in which they are validated.
constexpr std::array<SignedExecutable, 4> kSignedExecutables = {{
    {"bin/vaded-app-server", "vaded-app-server"},
    {"bin/vaded-code-mode-host", "vaded-code-mode-host"},
    {"vaded-path/rg", "com.dovuve.vaded.rg"},
    {"vaded-resources/zsh/bin/zsh", "com.dovuve.vaded.zsh"},
}};

// The app-server comes first.
constexpr std::size_t kEntrypointIndex = 0;
static_assert(kSignedExecutables[kEntrypointIndex].relativePath == kEntrypoint);

bool isSignedExecutable(std::string_view relativePath) {
  return std::ranges::any_of(kSignedExecutables, [&](const auto& e) { return e.relativePath == relativePath; });
}

std::expected<void, VadedAppServerFailure> listFiles(const fs::path& directory, const std::string& prefix,
                                                     std::set<std::string>& found) {
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const auto& entry = *entries;
    const std::string relative = prefix + entry.path().filename().string();
    const auto status = entry.symlink_status(error);
    if (error) break;
    if (fs::is_directory(status)) {
      if (auto listed = listFiles(entry.path(), relative + "/", found); !listed) return listed;
    } else if (fs::is_regular_file(status)) {
      found.insert(relative);
    } else {
      return Failed(VadedAppServerFailure::packageEntryInvalid(relative));
    }
  }
  if (error) return Failed(VadedAppServerFailure::packageEnumerationFailed(error.message()));
  return {};
}

std::expected<void, VadedAppServerFailure> checkFileSet(const fs::path& packageRoot,
                                                        const VadedRuntimePackageProfile& profile) {
  std::set<std::string> found;
  if (auto listed = listFiles(packageRoot, "", found); !listed) return listed;
  for (const auto& [path, digest] : profile.fileDigests) {
    if (!found.contains(path)) return Failed(VadedAppServerFailure::packageFileMissing(path));
  }
  for (const auto& path : found) {
    if (!profile.fileDigests.contains(path)) return Failed(VadedAppServerFailure::unexpectedPackageEntry(path));
  }
  return {};
}

std::expected<void, VadedAppServerFailure> checkMetadata(const fs::path& packageRoot,
                                                         const VadedRuntimePackageProfile& profile) {
  const auto metadata =
      foundation::readRegularFile(packageRoot / kMetadataFile, kLargestMetadata, foundation::SymbolicLinks::refuse);
  if (!metadata) return Failed(VadedAppServerFailure::packageMetadataUnreadable());
  const auto json = foundation::readJson(metadata->bytes);
  if (!json || json->ifObject() == nullptr) return Failed(VadedAppServerFailure::packageMetadataUnreadable());

  const auto* layout = json->find("layoutVersion");
  if (layout == nullptr || layout->ifInteger() == nullptr) {
    return Failed(VadedAppServerFailure::packageMetadataUnreadable());
  }
  const std::array<std::pair<std::string_view, std::string>, 6> required = {{
      {"version", std::string(kPackagedVadedRuntimeVersion)},
      {"target", profile.targetTriple},
      {"variant", "vaded-app-server"},
      {"entrypoint", std::string(kEntrypoint)},
      {"resourcesDir", "vaded-resources"},
      {"pathDir", "vaded-path"},
  }};
  std::vector<std::string> found;
  for (const auto& [key, expected] : required) {
    const auto* member = json->findString(key);
    if (member == nullptr) return Failed(VadedAppServerFailure::packageMetadataUnreadable());
    found.push_back(*member);
  }

  if (*layout->ifInteger() != 1) {
    return Failed(VadedAppServerFailure::packageMetadataMismatch("layoutVersion", "1",
                                                                 std::to_string(*layout->ifInteger())));
  }
  for (std::size_t index = 0; index < required.size(); ++index) {
    const auto& [key, expected] = required[index];
    if (found[index] != expected) {
      return Failed(VadedAppServerFailure::packageMetadataMismatch(std::string(key), expected, found[index]));
    }
  }
  return {};
}

// File times come from the kernel's coarse clock: a file changed within the tick of its last change
// keeps its stamp. A stamp vouches for the file only when its status changed before the tick in which
// the check began, since any later change then stamps a later time.
bool changedBefore(const struct stat& status, const struct timespec& tick) {
  return status.st_ctim.tv_sec < tick.tv_sec ||
         (status.st_ctim.tv_sec == tick.tv_sec && status.st_ctim.tv_nsec < tick.tv_nsec);
}

// The stamps of the expected files, taken before the costly checks. The app-server's is that of the
// file opened, so that the file a record vouches for is the one handed out.
struct PackageStamps {
  std::map<std::string, std::string> files;
  foundation::UniqueDescriptor appServer;
  // No stamped file changed within the tick in which the check began: only then are they recorded.
  bool settled = true;
};

// Each file is read relative to the package root without following a symbolic link; nothing when one
// is gone or of another kind since the listing.
std::optional<PackageStamps> takeStamps(const MacOSVadedAppServerBundleLocation& location,
                                        const VadedRuntimePackageProfile& profile, const struct timespec& began) {
  const foundation::UniqueDescriptor root(::open(location.packageRootURL.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.isOpen()) return std::nullopt;
  PackageStamps stamps;
  stamps.appServer = foundation::UniqueDescriptor(
      ::openat(root.get(), std::string(kEntrypoint).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!stamps.appServer.isOpen()) return std::nullopt;
  for (const auto& [path, digest] : profile.fileDigests) {
    struct stat status {};
    const int taken = path == kEntrypoint ? ::fstat(stamps.appServer.get(), &status)
                                          : ::fstatat(root.get(), path.c_str(), &status, AT_SYMLINK_NOFOLLOW);
    if (taken != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    stamps.settled = stamps.settled && changedBefore(status, began);
    stamps.files.emplace(path, vadedRuntimeFileStamp(status));
  }
  return stamps;
}

// The app-server the code identities checked is the file stamped, unchanged since.
bool isStampedAppServer(const foundation::UniqueDescriptor& checked, const PackageStamps& stamps) {
  struct stat status {};
  return ::fstat(checked.get(), &status) == 0 && vadedRuntimeFileStamp(status) == stamps.files.at(std::string(kEntrypoint));
}

MacOSVadedAppServerVerifiedBundle verified(const MacOSVadedAppServerBundleLocation& location,
                                           foundation::UniqueDescriptor appServer) {
  return {location, platform::ExecutableFile(std::make_shared<const foundation::UniqueDescriptor>(std::move(appServer)),
                                             location.executableURL)};
}

}  // namespace

const VadedRuntimePackageProfile& VadedRuntimeBuildExpectations::profile(
    VadedAppServerArchitecture architecture) const {
  return architecture == VadedAppServerArchitecture::arm64 ? arm64 : x86_64;
}

fs::path vadedRuntimeVerificationRecordPath(const fs::path& runtimeHome) {
  const fs::path home = runtimeHome.has_filename() ? runtimeHome : runtimeHome.parent_path();
  return home.parent_path() / ("runtime-verification-" + home.filename().string() + ".json");
}

MacOSVadedAppServerBundleVerifier::MacOSVadedAppServerBundleVerifier(
    MacOSVadedCodeSignatureValidator signatureValidator, std::optional<fs::path> verificationRecordURL,
    VadedRuntimeBuildExpectations expectations, FileDigester digester)
    : signatureValidator_(std::move(signatureValidator)),
      verificationRecordURL_(std::move(verificationRecordURL)),
      expectations_(std::move(expectations)),
      digester_(digester ? std::move(digester) : FileDigester(fileSHA256HexDigest)) {}

std::expected<void, VadedAppServerFailure> MacOSVadedAppServerBundleVerifier::checkLayout(
    const MacOSVadedAppServerBundleLocation& location, const VadedRuntimePackageProfile& profile) const {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(location.lockFileURL, error))) {
    return Failed(VadedAppServerFailure::runtimeLockMissing(location.lockFileURL.string()));
  }
  const auto lockDigest = digester_(location.lockFileURL, std::string(kLockLabel));
  if (!lockDigest) return Failed(lockDigest.error());
  if (*lockDigest != expectations_.lockDigest) {
    return Failed(VadedAppServerFailure::runtimeLockDigestMismatch(expectations_.lockDigest.rawValue(),
                                                                   lockDigest->rawValue()));
  }
  if (!fs::is_directory(location.packageRootURL, error)) {
    return Failed(VadedAppServerFailure::packageRootMissing(location.packageRootURL.string()));
  }
  if (auto checked = checkFileSet(location.packageRootURL, profile); !checked) return checked;
  return checkMetadata(location.packageRootURL, profile);
}

std::expected<MacOSVadedAppServerVerifiedBundle, VadedAppServerFailure> MacOSVadedAppServerBundleVerifier::verify(
    const MacOSVadedAppServerBundleLocator& locator, VadedAppServerArchitecture architecture) const {
  const auto& location = locator.location(architecture);
  const auto& profile = expectations_.profile(architecture);
  struct timespec began {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
  if (auto checked = checkLayout(location, profile); !checked) return Failed(checked.error());

  // Stamps before the costly checks, so that a change made while they run is never recorded as checked.
  std::optional<PackageStamps> stamps;
  const std::string key =
      std::string(kPackagedVadedRuntimeVersion) + "|" + profile.targetTriple + "|" + expectations_.lockDigest.rawValue();
  if (verificationRecordURL_) {
    stamps = takeStamps(location, profile, began);
    if (stamps && readVadedRuntimeVerificationRecord(*verificationRecordURL_) ==
                      VadedRuntimeVerificationRecord{key, stamps->files}) {
      return verified(location, std::move(stamps->appServer));
    }
  }

  for (const auto& [path, expected] : profile.fileDigests) {
    if (isSignedExecutable(path)) continue;
    const auto actual = digester_(location.packageRootURL / path, path);
    if (!actual) return Failed(actual.error());
    if (*actual != expected) {
      return Failed(VadedAppServerFailure::packageFileDigestMismatch(path, expected.rawValue(), actual->rawValue()));
    }
  }
  std::vector<CodeSignatureSubject> subjects;
  for (const auto& executable : kSignedExecutables) {
    subjects.push_back({location.packageRootURL / executable.relativePath, executable.relativePath, executable.identifier});
  }
  auto files = signatureValidator_.validate(subjects);
  if (!files) return Failed(files.error());
  foundation::UniqueDescriptor& appServer = files->at(kEntrypointIndex);

  if (stamps && stamps->settled && isStampedAppServer(appServer, *stamps)) {
    writeVadedRuntimeVerificationRecord(*verificationRecordURL_, {key, std::move(stamps->files)});
  }
  return verified(location, std::move(appServer));
}

}  // namespace wayfern
