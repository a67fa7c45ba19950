#pragma once
// ConversationDeliveryLoopHost: what the delivery loop reads and does of its web item beyond the
// deliveries themselves: its retry flag, its delivery task, its clock, and the item's state
// observation and attachment authorisation, which belong to other parts of the item. The web item
// implements it; every member is called on the item's main thread.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <vector>

#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery.hpp"
#include "app/conversation/page_bridge/delivery/conversation_page_delivery_host.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class ConversationDeliveryLoopHost : public ConversationPageDeliveryHost {
 public:
  // The item's main thread, where its tasks run.
  virtual boost::asio::any_io_executor mainExecutor() const = 0;
  // The retry delays run on it.
  virtual foundation::Clock& clock() = 0;

  virtual bool deliveryNeedsRetry() const = 0;
  // Observers are told only when the value changes.
  virtual void setDeliveryNeedsRetry(bool needsRetry) = 0;
  // The task running the loop; none when no loop runs.
  virtual std::optional<foundation::OwnedTask<void>>& deliveryTask() = 0;

  // Stops the item's state observation tasks and waits until each has ended.
  virtual boost::asio::awaitable<void> cancelNativeObservationTasks() = 0;
  // Sends the current model-catalog state to the page; true when the page accepted it.
  virtual boost::asio::awaitable<bool> deliverModelCatalogState(ConversationDocumentGeneration generation) = 0;
  // Starts the language, model-catalog, account, settings and screen-capture-prompt observations, in
  // that order; each does nothing while its task runs.
  virtual void startNativeObservations(ConversationDocumentGeneration generation) = 0;
  // Takes in a batch before the page gets it: lets the page load the local files its items reference, and
  // tells the item's owner when its thread was archived.
  virtual void takeInDeliveries(const std::vector<AgentRuntimeDelivery>& deliveries) = 0;
};

}  // namespace wayfern
