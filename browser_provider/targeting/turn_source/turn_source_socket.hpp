#pragma once
// Connecting to the application's turn-source socket: only a socket of this user with mode exactly 0600
// is tried, and every send and receive on it is bounded by a 3-second time-out.
#include <expected>
#include <string_view>

#include "browser_provider/targeting/turn_source/browser_turn_source_context_client_failure.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace browser_provider {

inline constexpr int kTurnSourceSocketTimeoutSeconds = 3;

// `socketPathInvalid` for a path that is empty, not UTF-8 or no socket address names,
// `socketIdentityInvalid` for anything but a socket (a symbolic link is not followed) owned by the
// effective user with mode 0600,
// `socketOperationFailed` ("socket", "setsockopt", "connect", errno).
std::expected<foundation::UniqueDescriptor, BrowserTurnSourceContextClientFailure> connectTurnSourceSocket(
    std::string_view path);

}  // namespace browser_provider
