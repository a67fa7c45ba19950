#include "app/companion/registry/companion_first_message_coordinator.hpp"

#include <string>
#include <utility>

namespace wayfern {

std::shared_ptr<ConversationWorkspacePreparation> makeCompanionWorkspacePreparation(
    const boost::asio::any_io_executor& executor, std::shared_ptr<const AgentWorkspaceProvisioner> provisioner,
    const ThreadWindowRecoveryDescriptor& recoveryDescriptor, foundation::BlockingExecutor& blocking) {
  return ConversationWorkspacePreparation::pending(
      executor, {std::move(provisioner), recoveryDescriptor.bundleIdentifier(), AgentWorkspaceID{foundation::Uuid::random()}},
      blocking);
}

std::shared_ptr<ConversationFirstMessageCoordinator> makeCompanionFirstMessageCoordinator(
    const boost::asio::any_io_executor& executor, CompanionFirstMessageCoordinatorParts parts) {
  return std::make_shared<ConversationFirstMessageCoordinator>(
      executor, ConversationFirstMessageCoordinator::Dependencies{
                    .workspacePreparation = std::move(parts.workspace),
                    .adoptionLeases = std::move(parts.adoptionLeases),
                    .modelServices = std::move(parts.modelServices),
                    .companion = std::make_shared<CompanionFirstMessageAssociation>(std::move(parts.bindingSwitch),
                                                                                    std::move(parts.recoveryDescriptor)),
                });
}

}  // namespace wayfern
