#pragma once
// Why a signed-feed check failed. The updater reports a failure by its code and message: the feed's own
// failures by their position and fixed text, an HTTP status by the status, the rest as they came.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/http/http_transfer_outcome.hpp"

namespace wayfern {

struct MacOSUpdateFeedFailure {
  // The feed's own failures; the value is the code.
  enum class Case : std::int64_t { invalidResponse = 0, oversizedFeed = 1, invalidSignature = 2, unsupportedFeed = 3 };
  Case value;
  friend bool operator==(const MacOSUpdateFeedFailure&, const MacOSUpdateFeedFailure&) = default;
};

struct MacOSUpdateFeedHTTPStatusFailure {
  static constexpr std::string_view kDomain = "ai.corvane.talvo.update_feed.http";
  long status = 0;
  friend bool operator==(const MacOSUpdateFeedHTTPStatusFailure&, const MacOSUpdateFeedHTTPStatusFailure&) = default;
};

// The transfer did not complete (network, TLS, time-out): reported by its URL-loading code, with the
// transfer library's own code as the error under it.
struct UpdateFeedTransferFailure {
  static constexpr std::string_view kLibraryDomain = "libcurl";
  platform::http::HttpTransferFailure failure = platform::http::HttpTransferFailure::other;
  std::int64_t urlErrorCode = 0;
  int libraryCode = 0;
  std::string detail;
  friend bool operator==(const UpdateFeedTransferFailure&, const UpdateFeedTransferFailure&) = default;
};

// The signed content is not well-formed XML.
struct UpdateFeedXMLFailure {
  int code = 0;
  std::string message;
  friend bool operator==(const UpdateFeedXMLFailure&, const UpdateFeedXMLFailure&) = default;
};

struct UpdateFeedCancelled {
  friend bool operator==(const UpdateFeedCancelled&, const UpdateFeedCancelled&) = default;
};

struct UpdateFeedError {
  std::variant<MacOSUpdateFeedFailure, MacOSUpdateFeedHTTPStatusFailure, UpdateFeedTransferFailure,
               UpdateFeedXMLFailure, UpdateFeedCancelled>
      value;

  static UpdateFeedError feed(MacOSUpdateFeedFailure::Case failure) { return {MacOSUpdateFeedFailure{failure}}; }
  bool isCancellation() const { return std::holds_alternative<UpdateFeedCancelled>(value); }
  std::int64_t code() const;
  std::string message() const;
  friend bool operator==(const UpdateFeedError&, const UpdateFeedError&) = default;
};

std::string_view updateFeedFailureText(MacOSUpdateFeedFailure::Case failure);

}  // namespace wayfern
