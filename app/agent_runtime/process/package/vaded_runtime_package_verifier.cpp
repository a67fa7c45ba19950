#include "app/agent_runtime/process/package/vaded_runtime_package_verifier.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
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
  const std::array<std::int64_t, 7> fields = {
      static_cast<std::int32_t>(status.st_dev),          static_cast<std::int64_t>(status.st_ino),
      static_cast<std::int64_t>(status.st_size),         static_cast<std::int64_t>(status.st_mtim.tv_sec),
      static_cast<std::int64_t>(status.st_mtim.tv_nsec), static_cast<std::int64_t>(status.st_ctim.tv_sec),
      static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
  std::array<char, fields.size() * 21> text{};
  char* end = text.data();
  for (const auto field : fields) {
    if (end != text.data()) *end++ = ':';
    end = std::to_chars(end, text.data() + text.size(), field).ptr;
  }
  return std::string(text.data(), end);
}

// File times come from the kernel's coarse clock: a file changed within the tick of its last change
// keeps its stamp. A stamp vouches for the file only when its status changed before the tick in which
// the check began, since any later change then stamps a later time.
bool changedBefore(const struct stat& status, const struct timespec& tick) {
  return status.st_ctim.tv_sec < tick.tv_sec ||
         (status.st_ctim.tv_sec == tick.tv_sec && status.st_ctim.tv_nsec < tick.tv_nsec);
}

// What the record vouches for: the lock, every directory of the package (an entry added, removed or
// renamed changes its directory's stamp) and every file. The app-server's is that of the file opened.
struct PackageStamps {
  std::string lock;
  Stamps directories;
  Stamps files;
  // Every stamp was changed before the check began; only then is it recorded.
  bool settled = true;

  bool operator==(const PackageStamps& other) const {
    return lock == other.lock && directories == other.directories && files == other.files;
  }
};

// "" for the package root, then each directory that holds a package file.
std::set<std::string> packageDirectories(const VadedRuntimePackageProfile& profile) {
  std::set<std::string> directories{""};
  for (const auto& [path, digest] : profile.fileDigests) {
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      directories.insert(path.substr(0, slash));
    }
  }
  return directories;
}

// The stamps of the package, without following a symbolic link inside it; none when an entry is
// missing or of the wrong kind, which the full verification then reports.
std::optional<PackageStamps> takeStamps(const MacOSVadedAppServerBundleLocation& location,
                                        const VadedRuntimePackageProfile& profile, const struct timespec& began) {
  PackageStamps stamps;
  const auto take = [&](int directory, const char* path, bool isDirectory) -> std::optional<std::string> {
    struct stat status {};
    const int flags = path[0] == '\0' ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
    if (::fstatat(directory, path, &status, flags) != 0) return std::nullopt;
    if (isDirectory ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) return std::nullopt;
    stamps.settled = stamps.settled && changedBefore(status, began);
    return stampOf(status);
  };
  auto lock = take(AT_FDCWD, location.lockFileURL.c_str(), false);
  if (!lock) return std::nullopt;
  stamps.lock = std::move(*lock);
  // Entries are read relative to the root, so each read walks only the path inside the package.
  const foundation::UniqueDescriptor root(::open(location.packageRootURL.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.isOpen()) return std::nullopt;
  for (const auto& directory : packageDirectories(profile)) {
    auto stamp = take(root.get(), directory.c_str(), true);
    if (!stamp) return std::nullopt;
    stamps.directories.emplace(directory, std::move(*stamp));
  }
  for (const auto& [path, digest] : profile.fileDigests) {
    if (path == kEntrypoint) continue;
    auto stamp = take(root.get(), path.c_str(), false);
    if (!stamp) return std::nullopt;
    stamps.files.emplace(path, std::move(*stamp));
  }
  return stamps;
}

struct OpenedAppServer {
  foundation::UniqueDescriptor file;
  std::string stamp;
};

// The app-server opened without following a symbolic link, with the stamp of the file opened.
std::optional<OpenedAppServer> openAppServer(const fs::path& executable) {
  foundation::UniqueDescriptor file(::open(executable.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  struct stat status {};
  if (!file.isOpen() || ::fstat(file.get(), &status) != 0) return std::nullopt;
  return OpenedAppServer{std::move(file), stampOf(status)};
}

// The record's text, only when it is a regular file of ours that nobody else can write or read.
std::optional<std::string> readTrustedRecord(const fs::path& path) {
  auto record = foundation::readRegularFile(path, kLargestRecord, foundation::SymbolicLinks::refuse);
  if (!record) return std::nullopt;
  const struct stat& status = record->status;
  if (status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0600) return std::nullopt;
  return std::move(record->bytes);
}

// The record of a package with these stamps, as written: a record vouches for a package when its
// text is exactly this one. One entry a line, its stamp last; none for a path that holds a line break.
std::optional<std::string> recordText(const std::string& key, const PackageStamps& stamps, const std::string& appServerStamp) {
  std::string text = "key " + key + "\nlock " + stamps.lock + "\n";
  const auto add = [&text](std::string_view kind, std::string_view path, std::string_view stamp) {
    if (path.find('\n') != std::string_view::npos) return false;
    text.append(kind).append(" ").append(path).append(" ").append(stamp).append("\n");
    return true;
  };
  for (const auto& [path, stamp] : stamps.directories) {
    if (!add("directory", path, stamp)) return std::nullopt;
  }
  for (const auto& [path, stamp] : stamps.files) {
    if (!add("file", path, stamp)) return std::nullopt;
  }
  if (!add("file", kEntrypoint, appServerStamp)) return std::nullopt;
  return text;
}

// Best effort: a record that cannot be written only costs a full verification next time.
void writeRecord(const fs::path& recordPath, const std::string& text) {
  std::error_code ignored;
  fs::create_directories(recordPath.parent_path(), ignored);
  (void)foundation::writeFileAtomically(recordPath, text, {.mode = 0600});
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
  const auto& location = locator.location(architecture);
  const auto& profile = expectations_.profile(architecture);
  struct timespec began {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &began);

  // Stamps first, so that a change made while the checks below run is never recorded as checked.
  std::optional<PackageStamps> stamps;
  const std::string key =
      std::string(kPackagedVadedRuntimeVersion) + "|" + profile.targetTriple + "|" + expectations_.lockDigest.rawValue();
  if (verificationRecordURL_) {
    stamps = takeStamps(location, profile, began);
    if (stamps) {
      if (const auto recorded = readTrustedRecord(*verificationRecordURL_)) {
        if (auto appServer = openAppServer(location.executableURL)) {
          if (recorded == recordText(key, *stamps, appServer->stamp)) return verified(location, std::move(appServer->file));
        }
      }
    }
  }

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

  if (stamps && stamps->settled) {
    // The record vouches for the app-server that was checked, even if the path was replaced meanwhile.
    struct stat status {};
    if (::fstat(appServer.get(), &status) == 0 && changedBefore(status, began)) {
      if (const auto text = recordText(key, *stamps, stampOf(status))) writeRecord(*verificationRecordURL_, *text);
    }
  }
  return verified(location, std::move(appServer));
}

}  // namespace wayfern
