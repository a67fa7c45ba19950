#include "browser_provider/prepared_sessions/runner/untrusted_page_result.hpp"

#include <algorithm>
#include <utility>

namespace browser_provider {

foundation::JsonObject untrustedPageResult(foundation::JsonObject members, std::int64_t elapsedMilliseconds,
                                           foundation::JsonArray availableNextSteps) {
  members.insert_or_assign("elapsedMilliseconds", std::max<std::int64_t>(elapsedMilliseconds, 0));
  members.insert_or_assign("contentTrust", "untrustedBrowserContent");
  members.insert_or_assign("uncertainty", foundation::JsonArray{});
  members.insert_or_assign("availableNextSteps", std::move(availableNextSteps));
  members.insert_or_assign("decisionRequired", false);
  return members;
}

}  // namespace browser_provider
