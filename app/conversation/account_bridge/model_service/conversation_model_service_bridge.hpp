#pragma once
// ConversationModelServiceBridge: which model service a conversation page's conversation uses, and the
// page's "modelService" command. The page is sent "modelServiceState", the VodiDUD service's snapshot
// as it applies to this conversation: once a thread exists (adopted, or made by a first message and not
// adopted yet) the conversation is fixed to its thread's service; before that the snapshot is the
// service's own and a selection changes the preferred service for new conversations. One per web item;
// main context only, the services' state is read on their own strands.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/account/account_services/vodidud_model_service_actor.hpp"
#include "app/conversation/commands/item/conversation_command_item.hpp"
#include "app/conversation/history_list/home_history_conversation.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

// What the hosting window or companion answered when asked to open a new conversation: the history
// model's outcome, which serves the request for the window.
using ConversationNewTaskRequestOutcome = CompanionConversationNewTaskRequestOutcome;

class ConversationModelServiceBridge {
 public:
  // A thread made for the conversation but not adopted yet, with the service recorded for it when known.
  using PendingCreatedThread = std::pair<ThreadID, std::optional<std::string>>;

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    // The VodiDUD connection; none: the conversation's bridge has no model service to show.
    std::shared_ptr<VodiDUDModelServiceActor> service;
    CorvaneAccountAccess accounts;
    // The item's thread made by a first message and not adopted yet; none when there is no such thread.
    std::function<std::optional<PendingCreatedThread>()> pendingCreatedThread = [] { return std::nullopt; };
    // True while a conversation mutation of the page (a replacement) is in flight.
    std::function<bool()> conversationMutationInFlight = [] { return false; };
    // Asks the hosting window to open a new conversation; none: nobody can.
    std::function<boost::asio::awaitable<ConversationNewTaskRequestOutcome>()> requestNewConversation = nullptr;
  };

  explicit ConversationModelServiceBridge(Dependencies dependencies);

  // Answers the command exactly once through `item`; the first admitted command starts the observation.
  boost::asio::awaitable<void> performModelServiceCommand(std::shared_ptr<ConversationCommandItem> item,
                                                          ConversationBridgeCommand command);
  // Sends one "modelServiceState" for the item's current document; failures are silent.
  boost::asio::awaitable<void> deliverModelServiceState(ConversationCommandItem& item);
  // The service's snapshot as it applies to the item's conversation.
  static boost::asio::awaitable<VodiDUDServiceSnapshot> projectModelServiceSnapshot(
      ConversationCommandItem& item, VodiDUDServiceSnapshot snapshot, std::shared_ptr<AgentRuntimeBus> bus,
      std::function<std::optional<PendingCreatedThread>()> pendingCreatedThread);

  // Gives the observation task up (cancelled when dropped); the next command starts a new one, as does
  // the first command of another document.
  std::optional<foundation::OwnedTask<void>> takeObservation() { return std::exchange(observation_, std::nullopt); }

 private:
  struct Reply;
  boost::asio::awaitable<Reply> perform(std::shared_ptr<ConversationCommandItem> item, const ConversationBridgeCommand& command,
                                        std::shared_ptr<AgentRuntimeBus> bus);
  boost::asio::awaitable<Reply> select(std::shared_ptr<ConversationCommandItem> item, const ConversationBridgeCommand& command,
                                       std::shared_ptr<AgentRuntimeBus> bus, ModelService service, bool forNewConversation);
  boost::asio::awaitable<Reply> projected(ConversationCommandItem& item, std::shared_ptr<AgentRuntimeBus> bus);
  static boost::asio::awaitable<void> observeModelServiceSnapshots(std::shared_ptr<VodiDUDModelServiceActor> service,
                                                                   std::function<std::optional<PendingCreatedThread>()> pending,
                                                                   std::weak_ptr<ConversationCommandItem> item,
                                                                   ConversationDocumentGeneration generation,
                                                                   std::shared_ptr<AgentRuntimeBus> bus);

  Dependencies dependencies_;
  std::optional<foundation::OwnedTask<void>> observation_;
  std::optional<ConversationDocumentGeneration> observedGeneration_;
};

}  // namespace wayfern
