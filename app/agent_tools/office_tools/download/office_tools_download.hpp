#pragma once
// Fetches the pinned office tools archive over HTTPS into the installer's staging directory. One call
// makes at most three transfers: a fresh one; after a connection error, one wait for the network and a
// resumption where the partial file and its validator allow it ("Range" with "If-Range"); and one last
// fresh transfer when the resumption is refused. No byte for `kStallLimit` on the injected clock ends a
// transfer as timed out. Checking the archive's size and digest is not done here.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"
#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_progress.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/http/http_multi.hpp"
#include "platform/http/http_transfer_request.hpp"

namespace wayfern {

// The URL error numbers that failure texts carry; the three connection errors lead to the network wait.
enum class OfficeDownloadErrorCode : int {
  cancelled = -999,
  timedOut = -1001,
  networkConnectionLost = -1005,
  notConnectedToInternet = -1009,
  other = -1,
};

class OfficeToolsDownload {
 public:
  static constexpr std::chrono::seconds kStallLimit{60};
  static constexpr long kRedirectLimit = 10;

  // Called from the transfer thread as well as the caller's: must be callable from any thread.
  using Progress = std::function<void(MacOSOfficeToolsProgress)>;
  // True when the network is back and the archive still wanted, false when it is no longer wanted.
  using NetworkWait = std::function<boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>>()>;

  // `profile` carries the client's trust and routes (tests add their connect-to entries); the download
  // itself makes it https only, without a cache, following at most `kRedirectLimit` redirects.
  OfficeToolsDownload(platform::http::HttpMulti& multi, platform::http::HttpClientProfile profile,
                      foundation::Clock& clock);

  // True when the archive now lies at `destination` (which must not exist yet), false when the
  // network wait answered false. Fails with `download` (a transfer error, its text without any resume
  // state), `httpStatus` (any status but 200, or 206 after resuming; the body received is deleted),
  // `cancelled`, or the platform's error when the file cannot be written or moved.
  boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>> downloadArchive(std::string sourceURL,
                                                                                   std::filesystem::path destination,
                                                                                   Progress progress,
                                                                                   NetworkWait networkWait);

 private:
  platform::http::HttpMulti& multi_;
  platform::http::HttpClientProfile profile_;
  foundation::Clock& clock_;
};

}  // namespace wayfern
