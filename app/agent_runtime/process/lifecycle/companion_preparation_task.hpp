#pragma once
// The child of one companion browser preparation: it resolves the companion's source window through the
// turn-source service and runs the provider's companion preflight over it. Its value is always a status
// object, awaited by any number of callers; cancelling it (on its executor) stops the window resolution
// and the preflight, and the value then says the preparation was cancelled.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

#include "app/agent_runtime/process/lifecycle/owned_browser_services.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/shared_outcome.hpp"

namespace wayfern {

class CompanionPreparationTask {
 public:
  // Starts the child on `executor` (a strand or a single thread).
  static std::shared_ptr<CompanionPreparationTask> start(const boost::asio::any_io_executor& executor,
                                                         OwnedBrowserCompanionChildSteps steps,
                                                         AgentBrowserTurnSource source,
                                                         std::map<std::string, std::string> environment);

  // Does nothing once the child has ended; from any thread.
  void cancel();
  boost::asio::awaitable<VadedJSONValue> value() { return outcome_.wait(); }

 private:
  static boost::asio::awaitable<VadedJSONValue> run(OwnedBrowserCompanionChildSteps steps,
                                                    AgentBrowserTurnSource source,
                                                    std::map<std::string, std::string> environment,
                                                    std::stop_token stop);
  // Hands the child's end, a cancellation before it began included, to every waiter.
  static boost::asio::awaitable<void> publishEnd(std::shared_ptr<CompanionPreparationTask> task);

  std::stop_source stop_;
  std::optional<foundation::OwnedTask<VadedJSONValue>> child_;
  foundation::SharedOutcome<VadedJSONValue> outcome_;
};

}  // namespace wayfern
