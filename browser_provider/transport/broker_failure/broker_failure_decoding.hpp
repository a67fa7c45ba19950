#pragma once
// The client's rebuilding of a failure object the broker answered. It trusts nothing and never fails:
// a part that fails a check becomes, at its own place in the chain, an invalid-operator-response failure
// of "browser.connectionBroker" naming the check, and the contexts around it are kept, so a caller still
// learns whether its request was fully written. Local paths never come back (they read
// "broker-redacted"), and nesting stops at 16 levels.
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// The deepest nesting a failure object may reach: depths 0 through 15.
inline constexpr int kBrokerFailureMaximumDepth = 15;

// `object` at `depth` (0 for the failure object of a response).
BrowserProgramFailure decodeBrokerFailure(const foundation::Json& object, int depth = 0);

}  // namespace browser_provider
