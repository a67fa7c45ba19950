#pragma once
// What the page's browser setup flows share: the page failure of a failed lookup or claim, the earlier
// of two deadlines, the check that a claimed setup request is still the run's to answer, and the
// rendered and bounded texts of a setup failure.
#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation.hpp"
#include "app/browser_integration/connection_setup/conversation_browser_connection_setup_failure.hpp"
#include "app/browser_integration/page_setup/browser_connection_setup_page_failure.hpp"
#include "foundation/concurrency/continuous_clock.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class AgentRuntimeBusBrowserConnectionSetup;

// A request that is gone, changed or not a setup is an invalid request to the page; the others say
// why the setup cannot go on.
BrowserConnectionSetupPageFailure setupPageFailure(const AgentRuntimeBrowserConnectionSetupElicitationFailure& failure);

// `first` when it lies strictly before `second`, else `second`.
foundation::ContinuousClock::time_point earlierSetupDeadline(foundation::ContinuousClock::time_point first,
                                                             foundation::ContinuousClock::time_point second);

// The claimed request as the run that holds `claimID` read it.
struct BrowserConnectionSetupClaim {
  ThreadID threadID;
  VadedRequestID requestID;
  std::string operationDigest;
  foundation::Uuid claimID;
  AgentRuntimeBrowserConnectionSetupElicitation elicitation;
};

// Nothing while the request is still pending on the thread's active turn, unchanged and claimed by
// this run; `cancelled` in a cancelled task (the bus is not asked), `deadlineExceeded` past the reply
// deadline, else `requestNoLongerActive`. Takes, holds and clears no claim.
boost::asio::awaitable<std::optional<ConversationBrowserConnectionSetupFailure>> verifyBrowserConnectionSetupClaim(
    std::shared_ptr<AgentRuntimeBusBrowserConnectionSetup> bus, BrowserConnectionSetupClaim claim);

// The case, and for `integration` and `storeOpen` the wrapped failure: "storeOpen(automationReadFailed(-1743))".
std::string describeSetupFailure(const ConversationBrowserConnectionSetupFailure& failure);

inline constexpr std::size_t kSetupDescriptionLimit = 3000;
// The description, cut after its first 3000 characters and then marked " [truncated]".
std::string truncatedSetupDescription(const ConversationBrowserConnectionSetupFailure& failure);
// The same bound for any text.
std::string truncatedSetupText(std::string text);

}  // namespace wayfern
