#pragma once
// The release a verified feed offers this installation: its items are read with the item rules, the
// ineligible ones left out, and the newest build kept. The enclosure goes with it, so that what is
// downloaded is what the signed feed named, never the answer of a second, unverified fetch.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/feedback_telemetry/updates/macos_update_feed_failure.hpp"

namespace wayfern {

struct UpdateFeedEnclosure {
  std::string url;
  std::optional<std::string> length;  // as written
  std::string archiveSignature;       // Base64 of the Ed25519 signature over the archive
  friend bool operator==(const UpdateFeedEnclosure&, const UpdateFeedEnclosure&) = default;
};

struct UpdateFeedRelease {
  std::string displayVersion;
  std::string build;
  UpdateFeedEnclosure enclosure;
  friend bool operator==(const UpdateFeedRelease&, const UpdateFeedRelease&) = default;
};

struct UpdateFeedEligibility {
  std::string hostBuild;      // the running build
  std::string systemVersion;  // major.minor.patch
};

// `signedContent` has passed the signature check. None: no eligible release newer than the running build.
std::expected<std::optional<UpdateFeedRelease>, UpdateFeedError> readFeedRelease(
    std::string_view signedContent, const UpdateFeedEligibility& eligibility);

}  // namespace wayfern
