#include "app/companion/registry/companion_first_message_coordinator.hpp"

#include <string>
#include <utility>

namespace wayfern {

std::shared_ptr<ConversationFirstMessageCoordinator> makeCompanionFirstMessageCoordinator(
    const boost::asio::any_io_executor& executor, CompanionFirstMessageCoordinatorParts parts) {
  std::string application = parts.recoveryDescriptor.bundleIdentifier();
  auto workspace = ConversationWorkspacePreparation::pending(
      executor, {std::move(parts.workspaceProvisioner), std::move(application), AgentWorkspaceID{foundation::Uuid::random()}},
      *parts.blocking);
  return std::make_shared<ConversationFirstMessageCoordinator>(
      executor, ConversationFirstMessageCoordinator::Dependencies{
                    .workspacePreparation = std::move(workspace),
                    .adoptionLeases = std::move(parts.adoptionLeases),
                    .modelServices = std::move(parts.modelServices),
                    .companion = std::make_shared<CompanionFirstMessageAssociation>(std::move(parts.bindingSwitch),
                                                                                    std::move(parts.recoveryDescriptor)),
                });
}

}  // namespace wayfern
