#pragma once
// The first-message coordinator of a new companion conversation: its companion side over the
// activation's binding switch, and its workspace, made on first use in the folder of the target window's
// application under a new workspace id.
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "app/companion/registry/companion_first_message_association.hpp"
#include "app/conversation/first_message/coordinator/conversation_first_message_coordinator.hpp"

namespace wayfern {

struct CompanionFirstMessageCoordinatorParts {
  CompanionConversationBindingSwitch bindingSwitch;
  ThreadWindowRecoveryDescriptor recoveryDescriptor;  // of the target window
  std::shared_ptr<ConversationWorkspacePreparation> workspace;  // from makeCompanionWorkspacePreparation
  std::shared_ptr<ThreadAdoptionLeaseReleasing> adoptionLeases;
  std::shared_ptr<ConversationModelServiceStore> modelServices = nullptr;
};

// Pending in the folder of `recoveryDescriptor`'s application, under a new workspace id; made on
// `blocking`, which outlives the preparation.
std::shared_ptr<ConversationWorkspacePreparation> makeCompanionWorkspacePreparation(
    const boost::asio::any_io_executor& executor, std::shared_ptr<const AgentWorkspaceProvisioner> provisioner,
    const ThreadWindowRecoveryDescriptor& recoveryDescriptor, foundation::BlockingExecutor& blocking);

std::shared_ptr<ConversationFirstMessageCoordinator> makeCompanionFirstMessageCoordinator(
    const boost::asio::any_io_executor& executor, CompanionFirstMessageCoordinatorParts parts);

}  // namespace wayfern
