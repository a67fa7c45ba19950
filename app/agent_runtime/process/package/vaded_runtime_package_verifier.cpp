#include "app/agent_runtime/process/package/vaded_runtime_package_verifier.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/agent_runtime/process/package/vaded_file_digest.hpp"
#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Failed = std::unexpected<VadedAppServerFailure>;
using Stamps = std::map<std::string, std::string>;

constexpr std::string_view kLockLabel = "vaded-runtime-lock.json";
constexpr std::string_view kMetadataFile = "vaded-package.json";

constexpr std::string_view kEntrypoint = "bin/vaded-app-server";
constexpr std::size_t kLargestMetadata = 64 * 1024;
constexpr std::size_t kLargestRecord = 1 << 20;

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

// Device, inode, size, modification and status-change times.
std::string stampOf(const struct stat& status) {
  return std::to_string(static_cast<std::int32_t>(status.st_dev)) + ":" +
         std::to_string(static_cast<std::uint64_t>(status.st_ino)) + ":" +
         std::to_string(static_cast<std::int64_t>(status.st_size)) + ":" +
         std::to_string(static_cast<std::int64_t>(status.st_mtim.tv_sec)) + ":" +
         std::to_string(static_cast<std::int64_t>(status.st_mtim.tv_nsec)) + ":" +
         std::to_string(static_cast<std::int64_t>(status.st_ctim.tv_sec)) + ":" +
         std::to_string(static_cast<std::int64_t>(status.st_ctim.tv_nsec));
}

// The stamps of the package files, without following a symbolic link.
std::optional<Stamps> takeStamps(const fs::path& packageRoot, const VadedRuntimePackageProfile& profile) {
  Stamps stamps;
  for (const auto& [path, digest] : profile.fileDigests) {
    struct stat status {};
    if (::lstat((packageRoot / path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    stamps[path] = stampOf(status);
  }
  return stamps;
}

// The app-server opened, when the file opened is the one with the stamp the record vouches for.
std::optional<foundation::UniqueDescriptor> openRecordedAppServer(const fs::path& executable, const Stamps& stamps) {
  const auto recorded = stamps.find(std::string(kEntrypoint));
  if (recorded == stamps.end()) return std::nullopt;
  foundation::UniqueDescriptor file(::open(executable.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  struct stat status {};
  if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || stampOf(status) != recorded->second) return std::nullopt;
  return file;
}

// The record's text, only when it is a regular file of ours that nobody else can write or read.
std::optional<std::string> readTrustedRecord(const fs::path& path) {
  auto record = foundation::readRegularFile(path, kLargestRecord, foundation::SymbolicLinks::refuse);
  if (!record) return std::nullopt;
  const struct stat& status = record->status;
  if (status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0600) return std::nullopt;
  return std::move(record->bytes);
}

bool recordMatches(const fs::path& recordPath, const std::string& key, const Stamps& stamps) {
  const auto text = readTrustedRecord(recordPath);
  if (!text) return false;
  const auto json = foundation::readJson(*text);
  if (!json) return false;
  const auto* recordKey = json->find("key");
  const auto* files = json->find("files");
  if (recordKey == nullptr || recordKey->ifString() == nullptr || *recordKey->ifString() != key) return false;
  if (files == nullptr || files->ifObject() == nullptr) return false;
  Stamps recorded;
  for (const auto& [path, stamp] : *files->ifObject()) {
    if (stamp.ifString() == nullptr) return false;
    recorded[path] = *stamp.ifString();
  }
  return recorded == stamps;
}

// Best effort: a record that cannot be written only costs a full verification next time.
void writeRecord(const fs::path& recordPath, const std::string& key, const Stamps& stamps) {
  foundation::JsonObject files;
  for (const auto& [path, stamp] : stamps) files.emplace(path, stamp);
  const auto text = foundation::writeJson(foundation::JsonObject{{"key", key}, {"files", std::move(files)}});
  if (!text) return;
  std::error_code ignored;
  fs::create_directories(recordPath.parent_path(), ignored);
  (void)foundation::writeFileAtomically(recordPath, *text, {.mode = 0600});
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

std::expected<MacOSVadedAppServerVerifiedBundle, VadedAppServerFailure> MacOSVadedAppServerBundleVerifier::verify(
    const MacOSVadedAppServerBundleLocator& locator, VadedAppServerArchitecture architecture) const {
  const auto location = locator.location(architecture);
  const auto& profile = expectations_.profile(architecture);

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
  if (auto checked = checkFileSet(location.packageRootURL, profile); !checked) return Failed(checked.error());
  if (auto checked = checkMetadata(location.packageRootURL, profile); !checked) return Failed(checked.error());

  std::optional<Stamps> stamps;
  const std::string key =
      std::string(kPackagedVadedRuntimeVersion) + "|" + profile.targetTriple + "|" + expectations_.lockDigest.rawValue();
  if (verificationRecordURL_) {
    stamps = takeStamps(location.packageRootURL, profile);
    if (stamps && recordMatches(*verificationRecordURL_, key, *stamps)) {
      if (auto appServer = openRecordedAppServer(location.executableURL, *stamps)) {
        return verified(location, std::move(*appServer));
      }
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

  if (stamps) {
    // The record vouches for the app-server that was checked, even if the path was replaced meanwhile.
    struct stat status {};
    if (::fstat(appServer.get(), &status) == 0) {
      (*stamps)[std::string(kEntrypoint)] = stampOf(status);
      writeRecord(*verificationRecordURL_, key, *stamps);
    }
  }
  return verified(location, std::move(appServer));
}

}  // namespace wayfern
