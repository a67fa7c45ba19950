#include "app/feedback_telemetry/updates/macos_update_feed_failure.hpp"

#include <string>

namespace wayfern {

std::string_view updateFeedFailureText(MacOSUpdateFeedFailure::Case failure) {
  switch (failure) {
    case MacOSUpdateFeedFailure::Case::invalidResponse:
      return "The update server did not return a valid HTTPS feed.";
    case MacOSUpdateFeedFailure::Case::oversizedFeed:
      return "The update feed exceeds the supported size.";
    case MacOSUpdateFeedFailure::Case::invalidSignature:
      return "The update feed signature could not be verified.";
    case MacOSUpdateFeedFailure::Case::unsupportedFeed:
      return "The available update could not be safely confirmed. The existing update has been retained where "
             "possible.";
  }
  return "The update feed failed.";
}

std::int64_t UpdateFeedError::code() const {
  struct {
    std::int64_t operator()(const MacOSUpdateFeedFailure& f) const { return static_cast<std::int64_t>(f.value); }
    std::int64_t operator()(const MacOSUpdateFeedHTTPStatusFailure& f) const { return f.status; }
    std::int64_t operator()(const UpdateFeedTransferFailure& f) const { return f.urlErrorCode; }
    std::int64_t operator()(const UpdateFeedXMLFailure& f) const { return f.code; }
    std::int64_t operator()(const UpdateFeedCancelled&) const { return -999; }
  } visitor;
  return std::visit(visitor, value);
}

std::string UpdateFeedError::message() const {
  struct {
    std::string operator()(const MacOSUpdateFeedFailure& f) const {
      return std::string(updateFeedFailureText(f.value));
    }
    std::string operator()(const MacOSUpdateFeedHTTPStatusFailure& f) const {
      return "The update server returned HTTP " + std::to_string(f.status) + ".";
    }
    std::string operator()(const UpdateFeedTransferFailure& f) const {
      return "The update feed could not be fetched: " + f.detail;
    }
    std::string operator()(const UpdateFeedXMLFailure& f) const {
      return "The update feed is not valid XML: " + f.message;
    }
    std::string operator()(const UpdateFeedCancelled&) const { return "The update feed check was cancelled."; }
  } visitor;
  return std::visit(visitor, value);
}

}  // namespace wayfern
