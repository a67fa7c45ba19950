#pragma once
// The signature check of a feed: finds the last signature block, reads its "length" and signature lines,
// and verifies the Ed25519 signature over every byte before the block. Nothing of the feed is parsed as
// XML before this has passed.
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "app/feedback_telemetry/updates/macos_update_feed_failure.hpp"

namespace wayfern {

// The signed content (a view into `feed`), or invalidSignature.
std::expected<std::string_view, UpdateFeedError> verifiedFeedContent(std::string_view feed,
                                                                     std::span<const std::uint8_t> publicKey);

}  // namespace wayfern
