#pragma once
// Turns the token of an accepted upload form into the files the user picked: the main application's
// record for that token is read once and deleted before anything in it is trusted, then checked against
// the pending request and its freshness, and every listed file is validated.
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "browser_provider/approvals/upload/browser_program_resolved_upload_file.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "platform/location_failure.hpp"

namespace browser_provider {

struct BrowserProgramFileResolutionRequest;

class BrowserFileAuthorizations {
 public:
  static constexpr std::size_t kMaximumRecordBytes = 262'144;
  static constexpr double kMaximumIssueSkewSeconds = 5;
  static constexpr double kMaximumLifetimeSeconds = 300;
  static constexpr std::size_t kMaximumFileCount = 32;

  // `applicationSupport`: the application's folder in the user's data, as the application's writer
  // finds it (platform::ApplicationLocations::applicationSupport). `wallSeconds`: seconds since 1970; the
  // record's times come from another process, so this is the system clock, not a monotonic one.
  BrowserFileAuthorizations(std::expected<std::filesystem::path, platform::LocationFailure> applicationSupport,
                            std::function<double()> wallSeconds);

  // Every failure is browserFileUploadFailed with a null target and no file input dispatched.
  std::expected<std::vector<BrowserProgramResolvedUploadFile>, BrowserProgramFailure> consumeFileAuthorization(
      std::string_view token, const BrowserProgramFileResolutionRequest& request) const;

 private:
  std::expected<std::filesystem::path, platform::LocationFailure> applicationSupport_;
  std::function<double()> wallSeconds_;
};

}  // namespace browser_provider
