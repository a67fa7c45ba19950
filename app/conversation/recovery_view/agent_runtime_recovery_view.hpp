#pragma once
// The warning banner above the conversation surfaces: while it is on screen it follows the agent
// runtime bus's work availability and, when the runtime failed, says so in the interface language and
// (for most failures) offers a retry that asks the runtime to recover. Main context only; the observation and the retry's decision
// run on the bus's executor and report back on the main context.
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/conversation/recovery_view/agent_runtime_recovery_banner.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class AgentRuntimeRecoveryView {
 public:
  // What recovers the runtime while it accepts no work (the application model's restart), and where it
  // is found; a source giving no handler makes a retry fail with `notRunning`.
  using RecoveryRequestHandler = std::function<boost::asio::awaitable<void>()>;
  using RecoveryRequestHandlerSource = std::function<boost::asio::awaitable<RecoveryRequestHandler>()>;

  // `availability` is the value shown before the bus reports one.
  AgentRuntimeRecoveryView(AgentRuntimeService runtime, boost::asio::any_io_executor executor,
                           RecoveryRequestHandlerSource recoveryHandler,
                           std::optional<AgentRuntimeWorkAvailability> availability = std::nullopt);
  ~AgentRuntimeRecoveryView();
  AgentRuntimeRecoveryView(const AgentRuntimeRecoveryView&) = delete;
  AgentRuntimeRecoveryView& operator=(const AgentRuntimeRecoveryView&) = delete;

  GtkWidget* widget() const { return root_; }
  const std::optional<AgentRuntimeWorkAvailability>& availability() const { return availability_; }
  bool isRetrying() const { return isRetrying_; }
  // The banner shown now; nothing while hidden.
  std::optional<AgentRuntimeRecoveryBanner> banner() const;
  GtkWidget* retryButton() const { return retryButton_; }
  GtkWidget* messageLabel() const { return message_; }
  void retry();
  // The language of the banner's words (English until told).
  void setLanguage(WayfernLanguage language);

 private:
  struct Shared;
  void startObservation();
  void stopObservation();
  void show();

  AgentRuntimeService runtime_;
  boost::asio::any_io_executor executor_;
  RecoveryRequestHandlerSource recoveryHandler_;
  std::optional<AgentRuntimeWorkAvailability> availability_;
  bool isRetrying_ = false;
  WayfernLanguage language_ = WayfernLanguage::english;
  std::shared_ptr<Shared> observation_;  // while on screen
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  GtkWidget* root_ = nullptr;
  GtkWidget* message_ = nullptr;
  GtkWidget* retryButton_ = nullptr;
};

}  // namespace wayfern
