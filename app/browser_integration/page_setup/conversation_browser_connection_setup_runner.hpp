#pragma once
// ConversationBrowserConnectionSetupRunner: one conversation page's "browserConnectionSetupResolve"
// commands. It checks each command (thread, arguments, runtime), keeps a second setup of the same
// request out, records the attempt for analytics, stamps the command's deadline and passes the
// decision to its flow. One per page item, created with it; every member runs on the page's main
// context, and the item keeps the runner alive while a command runs.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "app/browser_integration/page_setup/browser_connection_setup_page.hpp"
#include "app/browser_integration/setup_coordinator/conversation_browser_connection_setup_performing.hpp"

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation

namespace wayfern {

class ConversationBrowserConnectionSetupRunner {
 public:
  // Both required; the clock outlives the runner. Its continuous time is the deadlines' time.
  ConversationBrowserConnectionSetupRunner(std::shared_ptr<ConversationBrowserConnectionSetupPerforming> coordinator,
                                           foundation::Clock& clock);
  ~ConversationBrowserConnectionSetupRunner();

  // Runs one command of `page` with its `params` and `deadlineMilliseconds` (1 to 300,000, as the
  // bridge checked). Answers the page once, unless its document or the command went away meanwhile.
  boost::asio::awaitable<void> run(std::shared_ptr<BrowserConnectionSetupPage> page, VadedJSONValue params,
                                   std::uint64_t deadlineMilliseconds);

  // Whether an install, update, connect or automatic connect of the request runs on this page.
  bool isInFlight(const VadedRequestID& requestID) const { return inFlight_.contains(requestID); }

 private:
  std::shared_ptr<ConversationBrowserConnectionSetupPerforming> coordinator_;
  foundation::Clock& clock_;
  // One thread for the installation reads; after the coordinator, so it is destroyed first and waits
  // for a read under way while the coordinator still lives.
  std::unique_ptr<foundation::BlockingExecutor> blocking_;
  std::unordered_set<VadedRequestID> inFlight_;
};

}  // namespace wayfern
