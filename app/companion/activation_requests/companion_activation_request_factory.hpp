#pragma once
// Builds everything a new companion needs before the activation controller admits it: the page it
// shows inside a new conversation host, the header model whose history is scoped to the target
// application, the switch controller over the activation's binding switch, and a new surface. It
// touches no window, store or registry: a request that is never activated leaves nothing behind.
// Created once by the application's composition; main thread only, never suspends.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/companion/activation/companion_activation_request.hpp"
#include "app/companion/activation_requests/companion_activation_request_factory_failure.hpp"
#include "app/companion/activation_requests/companion_conversation_item_building.hpp"
#include "app/companion/hosts/companion_conversation_switch_controller.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class AgentWorkspaceProvisioner;
class ConversationHistoryCatalog;
class ConversationHistoryListChanges;
class ThreadAdoptionLeaseReleasing;
class ThreadWindowBindingStoring;

class CompanionActivationRequestFactory {
 public:
  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    foundation::Clock* clock = nullptr;  // the switch controller's deadlines
    // The companion runtime's: they outlive the factory.
    ThreadWindowBindingStoring* bindingStore = nullptr;
    CompanionActivationRegistry* activationRegistry = nullptr;
    std::shared_ptr<const AgentWorkspaceProvisioner> workspaceProvisioner;
    foundation::BlockingExecutor* blocking = nullptr;  // makes new conversations' workspaces
    std::shared_ptr<ThreadAdoptionLeaseReleasing> adoptionLeases;
    std::shared_ptr<ConversationHistoryCatalog> historyCatalog;
    std::shared_ptr<ConversationHistoryListChanges> historyListChanges;
    std::shared_ptr<WayfernUpdateModel> updates;
    std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation;
    std::shared_ptr<CompanionConversationItemBuilding> items;
    CompanionConversationSwitchController::FocusRequestMaker makeComposerFocusRequest;
  };

  explicit CompanionActivationRequestFactory(Dependencies dependencies);

  // `threadID` is the thread to show; none opens a new conversation.
  std::expected<CompanionActivationRequest, CompanionActivationRequestFactoryFailure> makeRequest(
      const CompanionActivationTarget& target, const CompanionActivationID& activationID,
      const std::optional<ThreadID>& threadID, CompanionInitialTargetActivationPolicy policy) const;

 private:
  CompanionConversationBindingSwitch bindingSwitchFor(const CompanionActivationID& activationID,
                                                      const CompanionActivationTarget& target) const;
  // Makes a new conversation's first message for the companion; it outlives the factory's call.
  std::function<CompanionConversationFirstMessage()> firstMessageMaker(const CompanionActivationID& activationID,
                                                                       const CompanionActivationTarget& target) const;

  Dependencies dependencies_;
};

// The switch controller's completion action: closes the header's history list, focus requested, while
// the model exists.
std::function<void(const ThreadID&)> dismissHistoryOnSwitchCompleted(std::weak_ptr<CompanionHeaderModel> model);

}  // namespace wayfern
