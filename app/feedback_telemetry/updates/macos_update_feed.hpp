#pragma once
// The updater's gate in front of the update engine: fetches the signed feed over HTTPS, at most 2 MiB
// read with the cap applied while the body streams, checks its Ed25519 signature before anything is
// parsed, and names the newest release this installation may take. A plain value; no state between calls.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/feedback_telemetry/updates/macos_update_feed_failure.hpp"
#include "app/feedback_telemetry/updates/update_feed_document.hpp"
#include "platform/http/http_multi.hpp"
#include "platform/http/http_transfer_request.hpp"

namespace wayfern {

// How the feed and the archives are reached: the system's authorities and the real host names unless a
// test build points them at its stand-in.
struct UpdateTransport {
  platform::http::HttpTrust trust = {};
  std::vector<std::string> connectTo = {};
};

struct MacOSUpdateFeed {
  std::string url;                      // "https" only
  std::vector<std::uint8_t> publicKey;  // raw Ed25519 key, 32 bytes
  std::string hostBuild;
  std::string systemVersion;
  UpdateTransport transport = {};

  using Result = std::expected<std::optional<UpdateFeedRelease>, UpdateFeedError>;
  // Runs on the caller's executor; cancelling the awaiting coroutine ends it with a cancellation.
  boost::asio::awaitable<Result> fetchRelease(platform::http::HttpMulti& multi) const;
  // The same steps on bytes already received: the signature check, then the document.
  Result parseRelease(std::string_view feed) const;
};

// GET only "https", redirects only to "https", 30 s in all.
platform::http::HttpClientProfile updateHttpProfile(const UpdateTransport& transport);

}  // namespace wayfern
