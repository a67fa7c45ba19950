#pragma once
// Prepares the browser connection in the background for each companion attached to a Chrome window, so
// that the agent's browser tool finds the extension's native-messaging registration in place and a
// preflight observation of the window ready. One entry per companion activation, at most one attempt per
// entry; the attempt's progress is kept as a JSON evidence object until the companion stops. Entries
// registered before the composition configures the relay wait as "pending". Every member is touched on
// the main executor, where every task of the relay runs; the tasks hold the relay only weakly.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "foundation/text/uuid.hpp"

namespace foundation {
template <typename T>
class OwnedTask;
}

namespace wayfern {

class CorvaneZurireviBrowserIntegrationHandle;

class CompanionBrowserConnectionPreparationRelay
    : public std::enable_shared_from_this<CompanionBrowserConnectionPreparationRelay> {
 public:
  struct Configuration {
    std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> integration;
    // The observation of the source window; does not fail.
    std::function<boost::asio::awaitable<VadedJSONValue>(AgentCompanionSubmissionSource)> preflight;
    std::function<boost::asio::awaitable<void>(AgentCompanionSubmissionSource)> invalidate;
    // The failed attempt's evidence.
    std::function<boost::asio::awaitable<void>(AgentCompanionSubmissionSource, VadedJSONValue)> recordFailure;
  };

  struct Entry {
    // New at each registration: the identity a running attempt checks itself against.
    foundation::Uuid id;
    AgentCompanionSubmissionSource source;
    bool attemptStarted = false;
    std::shared_ptr<foundation::OwnedTask<void>> task;
    VadedJSONValue evidence;
  };

  static std::shared_ptr<CompanionBrowserConnectionPreparationRelay> make(boost::asio::any_io_executor mainExecutor);
  ~CompanionBrowserConnectionPreparationRelay();

  // A companion host became active: an entry for a source on either Chrome, unless its activation has one.
  void registerSource(const AgentCompanionSubmissionSource& source);
  // Starts the entry's one attempt once a configuration is set.
  void startAttempt(const CompanionActivationID& activation);
  // The companion stopped: its entry goes, its attempt is cancelled and, when configured, the source is
  // invalidated.
  void cancel(const CompanionActivationID& activation);
  // Configured once (a second configuration stops the process); it starts every entry that waits.
  void configure(Configuration configuration);

  const std::optional<Configuration>& configuration() const { return configuration_; }
  const Entry* entry(const CompanionActivationID& activation) const;

 private:
  explicit CompanionBrowserConnectionPreparationRelay(boost::asio::any_io_executor mainExecutor);

  static boost::asio::awaitable<void> runPreflight(std::weak_ptr<CompanionBrowserConnectionPreparationRelay> relay,
                                                   AgentCompanionSubmissionSource source, foundation::Uuid attempt,
                                                   Configuration configuration);
  bool isCurrentAttempt(const CompanionActivationID& activation, const foundation::Uuid& attempt) const;
  Entry* findEntry(const CompanionActivationID& activation);
  void setEvidence(const CompanionActivationID& activation, VadedJSONValue evidence);
  // The task of a current attempt ends with it; released after the attempt's last step.
  void clearTask(const CompanionActivationID& activation);

  boost::asio::any_io_executor mainExecutor_;
  std::optional<Configuration> configuration_;
  std::unordered_map<CompanionActivationID, Entry> entries_;
};

// The evidence of each state: "pending", "preparing", "observing", "completed" (with the observation),
// "failed" and "cancelled" (with reason, details and whether a decision is required).
namespace companion_browser_preparation_evidence {
VadedJSONValue pending(const AgentCompanionSubmissionSource& source);
VadedJSONValue preparing(const AgentCompanionSubmissionSource& source);
VadedJSONValue observing(const AgentCompanionSubmissionSource& source);
VadedJSONValue completed(const AgentCompanionSubmissionSource& source, VadedJSONValue observation);
VadedJSONValue failed(const AgentCompanionSubmissionSource& source, std::string reason, std::string details);
VadedJSONValue cancelled(const AgentCompanionSubmissionSource& source, std::string reason, std::string details);
}  // namespace companion_browser_preparation_evidence

}  // namespace wayfern
