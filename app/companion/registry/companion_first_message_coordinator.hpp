#pragma once
// The first-message coordinator of a new companion conversation: its companion side over the
// activation's binding switch, and a workspace made on first use in the folder of the target window's
// application, under a new workspace id.
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "app/companion/registry/companion_first_message_association.hpp"
#include "app/conversation/first_message/coordinator/conversation_first_message_coordinator.hpp"

namespace wayfern {

struct CompanionFirstMessageCoordinatorParts {
  CompanionConversationBindingSwitch bindingSwitch;
  ThreadWindowRecoveryDescriptor recoveryDescriptor;  // of the target window
  std::shared_ptr<const AgentWorkspaceProvisioner> workspaceProvisioner;
  foundation::BlockingExecutor* blocking;  // makes the workspace; outlives the coordinator
  std::shared_ptr<ThreadAdoptionLeaseReleasing> adoptionLeases;
  std::shared_ptr<ConversationModelServiceStore> modelServices = nullptr;
};

std::shared_ptr<ConversationFirstMessageCoordinator> makeCompanionFirstMessageCoordinator(
    const boost::asio::any_io_executor& executor, CompanionFirstMessageCoordinatorParts parts);

}  // namespace wayfern
