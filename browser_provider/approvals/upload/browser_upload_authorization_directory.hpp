#pragma once
// The folder where the main application leaves one record per upload authorization, held open: records
// are opened, read and deleted relative to this descriptor, so a folder swapped after the check is never
// used. This program creates nothing there.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "platform/location_failure.hpp"

namespace browser_provider {

// The folder inside the application's own Application Support folder, the name the application writes.
inline constexpr std::string_view kBrowserUploadAuthorizationsFolderName = "Browser Upload Authorizations";

class BrowserUploadAuthorizationDirectory {
 public:
  // `applicationSupport` is the application's folder in the user's data (platform::ApplicationLocations).
  // The folder must be a directory of the current user, reached without a symbolic link, with no
  // permission for group or others: else "authorization-directory-invalid"; no Application Support
  // folder: "application-support-unavailable".
  static std::expected<BrowserUploadAuthorizationDirectory, BrowserProgramFailure> open(
      const std::expected<std::filesystem::path, platform::LocationFailure>& applicationSupport);

  int descriptor() const { return descriptor_.get(); }

 private:
  explicit BrowserUploadAuthorizationDirectory(foundation::UniqueDescriptor descriptor)
      : descriptor_(std::move(descriptor)) {}

  foundation::UniqueDescriptor descriptor_;
};

// Exactly `expectedBytes` from the descriptor's offset: a short file fails "authorization-record-truncated",
// a read error "authorization-record-read-failed-<errno>"; interrupted reads are retried.
std::expected<std::string, BrowserProgramFailure> readAuthorizationRecordBytes(int descriptor, std::size_t expectedBytes);

}  // namespace browser_provider
