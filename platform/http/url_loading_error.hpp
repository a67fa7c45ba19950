#pragma once
// A failed HTTP exchange as the application's clients report it: the URL-loading error code their
// failures and reports carry, from the HTTP layer's outcome of the transfer.
#include <cstdint>
#include <string>

namespace platform::http {
struct HttpTransferOutcome;
}

namespace wayfern {

struct URLLoadingError {
  static constexpr std::int64_t cancelled = -999;
  static constexpr std::int64_t unknown = -1;
  static constexpr std::int64_t timedOut = -1001;
  static constexpr std::int64_t unsupportedURL = -1002;
  static constexpr std::int64_t cannotFindHost = -1003;
  static constexpr std::int64_t cannotConnectToHost = -1004;
  static constexpr std::int64_t networkConnectionLost = -1005;
  static constexpr std::int64_t dnsLookupFailed = -1006;
  static constexpr std::int64_t notConnectedToInternet = -1009;
  static constexpr std::int64_t badServerResponse = -1011;
  static constexpr std::int64_t cannotParseResponse = -1017;
  static constexpr std::int64_t secureConnectionFailed = -1200;
  static constexpr std::int64_t serverCertificateUntrusted = -1202;

  std::int64_t code = unknown;
  std::string description;  // the transfer library's words, for reports

  // The code of a transfer that did not succeed.
  static URLLoadingError fromTransferOutcome(const platform::http::HttpTransferOutcome& outcome);

  friend bool operator==(const URLLoadingError&, const URLLoadingError&) = default;
};

}  // namespace wayfern
