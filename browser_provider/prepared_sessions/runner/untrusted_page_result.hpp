#pragma once
// The members a page operation's result closes with: what it read of the page is the page's word, and
// nothing is left for the user to decide.
#include <cstdint>

#include "foundation/json/json.hpp"

namespace browser_provider {

// `members` with "elapsedMilliseconds" (never below 0), "contentTrust" "untrustedBrowserContent", an empty
// "uncertainty", "availableNextSteps" and "decisionRequired" false.
foundation::JsonObject untrustedPageResult(foundation::JsonObject members, std::int64_t elapsedMilliseconds,
                                           foundation::JsonArray availableNextSteps);

}  // namespace browser_provider
