#pragma once
// Proves that what the installer puts on disk is exactly the published office tools package: the
// archive has the published size and digest; the unpacked runtime holds exactly what its manifest lists
// (types, sizes, permissions, contents, signature attributes), with no symbolic link and no unlisted
// file; an installed plugin directory is identical to a freshly assembled one.
//
// The checks are synchronous and read the file system directly: callers run them off any strand (the
// blocking executor). They write nothing. Cancellation (`stop`) is noticed before each 1 MiB chunk of
// every digest and before each manifest entry. Attributes are read without following a final symbolic
// link, so a link is seen as a link.
#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"

namespace wayfern {

class MacOSOfficeToolsIntegrity {
 public:
  using Checked = std::expected<void, OfficeToolsStepError>;
  static constexpr std::size_t kDigestChunk = 1'048'576;

  explicit MacOSOfficeToolsIntegrity(OfficeToolsReleaseSettings settings) : settings_(std::move(settings)) {}

  // The file's SHA-256 (symbolic links followed), read in 1 MiB chunks.
  static std::expected<std::string, OfficeToolsStepError> sha256HexDigestOfFile(const std::filesystem::path& file,
                                                                                std::stop_token stop = {});
  // Size first; only an archive of the published size is hashed.
  Checked verifyArchive(const std::filesystem::path& archive, std::stop_token stop = {}) const;
  Checked verifyRuntime(const std::filesystem::path& runtime, std::stop_token stop = {}) const;
  // `projection` (installed) against `source` (freshly assembled): the same items with the same types,
  // permissions and file contents; symbolic links compare by type and permissions, never by target.
  static Checked verifyProjection(const std::filesystem::path& source, const std::filesystem::path& projection,
                                  std::stop_token stop = {});
  // False for a text that begins with "/" or has an empty, "." or ".." piece.
  static bool isSafeRelativePath(std::string_view path);
  // The SHA-256 of the named attribute's value, read without following a symbolic link.
  static std::expected<std::string, OfficeToolsStepError> extendedAttributeDigest(const std::filesystem::path& file,
                                                                                  const std::string& name);

 private:
  OfficeToolsReleaseSettings settings_;
};

}  // namespace wayfern
