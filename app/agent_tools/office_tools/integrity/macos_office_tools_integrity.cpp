#include "app/agent_tools/office_tools/integrity/macos_office_tools_integrity.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "app/agent_tools/office_tools/integrity/office_tools_manifest.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/errno_text.hpp"

namespace wayfern {
namespace {

using Checked = MacOSOfficeToolsIntegrity::Checked;
namespace fs = std::filesystem;

// The manifest lists every file of a runtime in one object; far below this.
constexpr std::size_t kManifestLimit = 256 * 1024 * 1024;

std::unexpected<OfficeToolsStepError> integrityFailure(const fs::path& path, std::string reason) {
  return std::unexpected(OfficeToolsStepError(MacOSOfficeToolsFailure::integrity(path.string(), std::move(reason))));
}

std::unexpected<OfficeToolsStepError> systemError(std::string_view what, const fs::path& path, int errorNumber) {
  return std::unexpected(OfficeToolsStepError::platform(
      fmt::format("cannot {} {}: {}", what, path.string(), foundation::errnoText(errorNumber))));
}

std::expected<struct stat, OfficeToolsStepError> attributesOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return systemError("read the attributes of", path, errno);
  return status;
}

// Every item below `root` at every depth, hidden ones too, without entering linked directories, with
// its type as the directory listing gives it (never following a link). The first error of the walk
// ends it: "<item>: <error>".
struct WalkedItem {
  fs::path path;
  fs::file_type type = fs::file_type::unknown;
};
struct Walk {
  std::vector<WalkedItem> items;
  std::optional<std::string> firstError;
};

std::optional<Walk> walk(const fs::path& root) {
  std::error_code error;
  fs::recursive_directory_iterator iterator(root, fs::directory_options::none, error);
  if (error) return std::nullopt;
  Walk result;
  for (const fs::recursive_directory_iterator end; iterator != end;) {
    const fs::file_status status = iterator->symlink_status(error);
    if (error) {
      result.firstError = iterator->path().string() + ": " + error.message();
      break;
    }
    result.items.push_back({iterator->path(), status.type()});
    iterator.increment(error);
    if (error) {
      result.firstError = result.items.back().path.string() + ": " + error.message();
      break;
    }
  }
  return result;
}

// The item's path without the walked root and its separator: walks name every item below the root.
std::string relativeTo(const fs::path& item, const fs::path& root) {
  const std::string& rootText = root.native();
  const std::size_t prefix = rootText.size() + (rootText.ends_with('/') ? 0 : 1);
  return item.native().size() > prefix ? item.native().substr(prefix) : std::string();
}

bool isCancelled(const std::stop_token& stop) { return stop.stop_requested(); }

// The entry's own checks (step 6 of the runtime check).
Checked verifyEntry(const fs::path& runtime, const OfficeToolsManifest::Entry& entry, std::unordered_set<std::string>& listed,
                    const std::stop_token& stop) {
  if (isCancelled(stop)) return std::unexpected(OfficeToolsStepError::cancellation());
  if (entry.kind != "file" || !MacOSOfficeToolsIntegrity::isSafeRelativePath(entry.path) ||
      !listed.insert(entry.path).second) {
    return integrityFailure(entry.path, "invalid or duplicate entry");
  }
  const fs::path file = runtime / entry.path;
  auto attributes = attributesOf(file);
  if (!attributes) return std::unexpected(attributes.error());
  const auto permissions = officeToolsManifestPermissions(entry.mode);
  bool matches = S_ISREG(attributes->st_mode) && attributes->st_size == entry.size && permissions &&
                 *permissions == (attributes->st_mode & 07777);
  if (matches) {
    auto digest = MacOSOfficeToolsIntegrity::sha256HexDigestOfFile(file, stop);
    if (!digest) return std::unexpected(digest.error());
    matches = *digest == entry.sha256;
  }
  if (!matches) return integrityFailure(entry.path, "type, mode, size or SHA-256 mismatch");
  for (const auto& [name, expected] : entry.extendedAttributes.value_or(std::map<std::string, std::string>{})) {
    auto digest = MacOSOfficeToolsIntegrity::extendedAttributeDigest(file, name);
    if (!digest) return std::unexpected(digest.error());
    if (*digest != expected) return integrityFailure(entry.path, "signature attribute mismatch: " + name);
  }
  return {};
}

}  // namespace

std::expected<std::string, OfficeToolsStepError> MacOSOfficeToolsIntegrity::sha256HexDigestOfFile(
    const fs::path& file, std::stop_token stop) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return systemError("open", file, errno);
  foundation::Sha256 digest;
  // Not zeroed: most files are far smaller than a chunk.
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kDigestChunk);
  std::optional<OfficeToolsStepError> firstError;
  for (;;) {
    const ssize_t count = ::read(descriptor, chunk.get(), kDigestChunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      firstError = systemError("read", file, errno).error();
      break;
    }
    if (count == 0) break;
    if (isCancelled(stop)) {
      firstError = OfficeToolsStepError::cancellation();
      break;
    }
    digest.update(std::span<const std::uint8_t>(chunk.get(), static_cast<std::size_t>(count)));
  }
  const bool closed = ::close(descriptor) == 0 || errno == EINTR;
  const int closeError = errno;
  if (firstError) {
    if (closed) return std::unexpected(*firstError);
    return std::unexpected(OfficeToolsStepError(
        MacOSOfficeToolsFailure::cleanup(firstError->text(), systemError("close", file, closeError).error().text())));
  }
  if (!closed) return systemError("close", file, closeError);
  const auto bytes = digest.finish();
  return foundation::lowercaseHex(bytes);
}

Checked MacOSOfficeToolsIntegrity::verifyArchive(const fs::path& archive, std::stop_token stop) const {
  auto attributes = attributesOf(archive);
  if (!attributes) return std::unexpected(attributes.error());
  if (attributes->st_size == settings_.archiveSize) {
    auto digest = sha256HexDigestOfFile(archive, stop);
    if (!digest) return std::unexpected(digest.error());
    if (*digest == settings_.archiveSHA256) return {};
  }
  return integrityFailure(archive, "archive size or SHA-256 mismatch");
}

bool MacOSOfficeToolsIntegrity::isSafeRelativePath(std::string_view path) {
  if (path.starts_with('/')) return false;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view piece =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::expected<std::string, OfficeToolsStepError> MacOSOfficeToolsIntegrity::extendedAttributeDigest(
    const fs::path& file, const std::string& name) {
  const ssize_t size = ::lgetxattr(file.c_str(), name.c_str(), nullptr, 0);
  if (size < 0) return integrityFailure(file, fmt::format("getxattr {} errno={}", name, errno));
  std::string value(static_cast<std::size_t>(size), '\0');
  const ssize_t read = ::lgetxattr(file.c_str(), name.c_str(), value.data(), value.size());
  if (read != size) return integrityFailure(file, "signature attribute changed: " + name);
  return foundation::sha256Hex(value);
}

Checked MacOSOfficeToolsIntegrity::verifyRuntime(const fs::path& runtime, std::stop_token stop) const {
  const fs::path manifestPath = runtime / "manifest.json";
  auto runtimeAttributes = attributesOf(runtime);
  if (!runtimeAttributes) return std::unexpected(runtimeAttributes.error());
  if (!S_ISDIR(runtimeAttributes->st_mode)) return integrityFailure(runtime, "runtime/manifest type mismatch");
  auto manifestAttributes = attributesOf(manifestPath);
  if (!manifestAttributes) return std::unexpected(manifestAttributes.error());
  if (!S_ISREG(manifestAttributes->st_mode)) return integrityFailure(runtime, "runtime/manifest type mismatch");

  auto manifestDigest = sha256HexDigestOfFile(manifestPath, stop);
  if (!manifestDigest) return std::unexpected(manifestDigest.error());
  if (*manifestDigest != settings_.manifestSHA256) return integrityFailure(manifestPath, "manifest SHA-256 mismatch");

  auto contents = foundation::readRegularFile(manifestPath, kManifestLimit, foundation::SymbolicLinks::refuse);
  if (!contents) return std::unexpected(OfficeToolsStepError::platform("cannot read " + manifestPath.string()));
  auto json = foundation::readJson(contents->bytes, {.maximumDepth = 8});
  if (!json) {
    return std::unexpected(
        OfficeToolsStepError::platform(manifestPath.string() + ": " + std::string(foundation::describe(json.error()))));
  }
  auto manifest = foundation::decodeJSON<OfficeToolsManifest>(*json);
  if (!manifest) {
    return std::unexpected(OfficeToolsStepError::platform(manifestPath.string() + ": " + manifest.error().message()));
  }
  if (manifest->schemaVersion != 1 ||
      static_cast<std::int64_t>(manifest->files.size()) != settings_.manifestEntryCount) {
    return integrityFailure(manifestPath, "manifest schema/count mismatch");
  }

  std::unordered_set<std::string> listed{"manifest.json"};
  listed.reserve(manifest->files.size() + 1);
  for (const auto& entry : manifest->files) {
    if (auto checked = verifyEntry(runtime, entry, listed, stop); !checked) return checked;
  }

  const auto items = walk(runtime);
  if (!items) return integrityFailure(runtime, "enumeration unavailable");
  for (const WalkedItem& item : items->items) {
    if (item.type != fs::file_type::symlink && item.type != fs::file_type::regular) continue;
    const std::string relative = relativeTo(item.path, runtime);
    if (item.type == fs::file_type::symlink || !listed.contains(relative)) {
      return integrityFailure(relative, "unexpected file or symlink");
    }
  }
  if (items->firstError) return integrityFailure(runtime, *items->firstError);
  return {};
}

Checked MacOSOfficeToolsIntegrity::verifyProjection(const fs::path& source, const fs::path& projection,
                                                    std::stop_token stop) {
  const auto sourceItems = walk(source);
  if (!sourceItems) return integrityFailure(source, "projection enumeration unavailable");
  std::set<std::string> seen;
  for (const WalkedItem& walked : sourceItems->items) {
    const fs::path& item = walked.path;
    const std::string relative = relativeTo(item, source);
    seen.insert(relative);
    auto sourceAttributes = attributesOf(item);
    if (!sourceAttributes) return std::unexpected(sourceAttributes.error());
    const fs::path installed = projection / relative;
    auto installedAttributes = attributesOf(installed);
    if (!installedAttributes) return std::unexpected(installedAttributes.error());
    if ((sourceAttributes->st_mode & S_IFMT) != (installedAttributes->st_mode & S_IFMT) ||
        (sourceAttributes->st_mode & 07777) != (installedAttributes->st_mode & 07777)) {
      return integrityFailure(installed, "projection type/mode mismatch");
    }
    if (S_ISREG(sourceAttributes->st_mode)) {
      auto sourceDigest = sha256HexDigestOfFile(item, stop);
      if (!sourceDigest) return std::unexpected(sourceDigest.error());
      auto installedDigest = sha256HexDigestOfFile(installed, stop);
      if (!installedDigest) return std::unexpected(installedDigest.error());
      if (*sourceDigest != *installedDigest) return integrityFailure(installed, "projection content mismatch");
    }
  }
  const auto projectionItems = walk(projection);
  if (!projectionItems) return integrityFailure(projection, "projection enumeration unavailable");
  std::set<std::string> present;
  for (const WalkedItem& item : projectionItems->items) present.insert(relativeTo(item.path, projection));
  if (present != seen) return integrityFailure(projection, "unexpected projection entries");
  return {};
}

}  // namespace wayfern
