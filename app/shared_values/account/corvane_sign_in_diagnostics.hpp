#pragma once
// What a failed sign-in attempt carries besides its failure: on which channel a callback with the
// expected nonce arrived, what its token looked like, and which callbacks and requests were turned
// away. Default-constructed it is the empty diagnostics.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shared_values/account/corvane_authentication_failure.hpp"
#include "app/shared_values/account/corvane_callback_token_shape.hpp"

namespace wayfern {

// The values of `callbackChannel`.
inline constexpr std::string_view kSignInCallbackChannelDeepLink = "deepLink";
inline constexpr std::string_view kSignInCallbackChannelJSONPost = "jsonPost";
// Producers keep at most this many rejections and count the rest in `omittedRejections`.
inline constexpr std::size_t kSignInDiagnosticsRejectionLimit = 32;

struct CorvaneSignInDiagnostics {
  // "deepLink" or "jsonPost"; absent when no callback with the expected nonce arrived.
  std::optional<std::string> callbackChannel;
  std::optional<CorvaneCallbackTokenShape> tokenShape;
  // Oldest first.
  std::vector<CorvaneAuthenticationFailure> rejectedCallbacks;
  std::int64_t omittedRejections = 0;
  // Further failures of the same attempt; the native authenticator leaves it empty.
  std::vector<CorvaneAuthenticationFailure> relatedFailures;

  friend bool operator==(const CorvaneSignInDiagnostics&, const CorvaneSignInDiagnostics&) = default;
};

}  // namespace wayfern
