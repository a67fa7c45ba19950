#include "app/companion/activation_requests/companion_activation_request_factory.hpp"

#include <utility>

#include "app/companion/header/companion_header_model.hpp"
#include "app/companion/registry/companion_first_message_coordinator.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

CompanionActivationRequestFactory::CompanionActivationRequestFactory(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {
  if (!dependencies_.clock || !dependencies_.bindingStore || !dependencies_.activationRegistry ||
      !dependencies_.workspaceProvisioner || !dependencies_.blocking || !dependencies_.adoptionLeases ||
      !dependencies_.items) {
    foundation::contractViolation(
        "the activation request factory needs its clock, binding store, activation registry, workspace provisioner, "
        "blocking executor, adoption leases and page builder");
  }
}

CompanionConversationBindingSwitch CompanionActivationRequestFactory::bindingSwitchFor(
    const CompanionActivationID& activationID, const CompanionActivationTarget& target) const {
  return CompanionConversationBindingSwitch(activationID, target.windowInstance, *dependencies_.bindingStore,
                                            *dependencies_.activationRegistry);
}

std::expected<CompanionActivationRequest, CompanionActivationRequestFactoryFailure>
CompanionActivationRequestFactory::makeRequest(const CompanionActivationTarget& target,
                                               const CompanionActivationID& activationID,
                                               const std::optional<ThreadID>& threadID,
                                               CompanionInitialTargetActivationPolicy policy) const {
  const CompanionConversationItemContext context{
      activationID, target.windowInstance.identity,
      AgentSubmissionSourceSnapshot::companion({activationID, target.windowInstance.identity,
                                                target.applicationDisplayName,
                                                target.recoveryDescriptor.bundleIdentifier()}),
      firstMessageMaker(activationID, target)};
  // A shown thread exists already: only a new conversation has a first message to coordinate.
  std::optional<CompanionConversationFirstMessage> firstMessage;
  if (!threadID) firstMessage = context.newFirstMessage();
  auto host = CompanionConversationWebHost::make(
      activationID, dependencies_.items->makeInitialItem(context, threadID, std::move(firstMessage)));

  // After the page and host: a refusal here drops them unused, never started, shown or registered.
  auto application = ConversationHistoryApplicationIdentifier::init(target.recoveryDescriptor.bundleIdentifier());
  if (!application) return std::unexpected(CompanionActivationRequestFactoryFailure::historyScope(application.error()));
  auto headerModel = std::make_shared<CompanionHeaderModel>(CompanionHeaderModel::Inputs{
      .targetApplicationName = target.applicationDisplayName,
      .applicationIdentifier = *application,
      .mainExecutor = dependencies_.mainExecutor,
      .historyCatalog = dependencies_.historyCatalog,
      .historyListChanges = dependencies_.historyListChanges,
  });

  auto switchController = CompanionConversationSwitchController::make({
      .mainExecutor = dependencies_.mainExecutor,
      .clock = dependencies_.clock,
      .activationID = activationID,
      .target = {target.windowInstance, target.recoveryDescriptor},
      .host = host,
      .activationRegistry = dependencies_.activationRegistry,
      .bindingSwitch = bindingSwitchFor(activationID, target),
      .items = dependencies_.items->makeSwitchItems(context),
      .makeComposerFocusRequest = dependencies_.makeComposerFocusRequest,
      .onSwitchCompleted = dismissHistoryOnSwitchCompleted(headerModel),
  });
  host->attachSwitchController(switchController);

  return CompanionActivationRequest{
      .target = target,
      .activationID = activationID,
      .surfaceID = SurfaceID::random(),
      .conversation = std::move(host),
      .headerModel = std::move(headerModel),
      .conversationSwitchController = std::move(switchController),
      .updates = dependencies_.updates,
      .settingsPresentation = dependencies_.settingsPresentation,
      .initialTargetActivationPolicy = policy,
  };
}

std::function<CompanionConversationFirstMessage()> CompanionActivationRequestFactory::firstMessageMaker(
    const CompanionActivationID& activationID, const CompanionActivationTarget& target) const {
  return [executor = dependencies_.mainExecutor, bindingSwitch = bindingSwitchFor(activationID, target),
          recoveryDescriptor = target.recoveryDescriptor, provisioner = dependencies_.workspaceProvisioner,
          blocking = dependencies_.blocking, leases = dependencies_.adoptionLeases] {
    auto workspace = makeCompanionWorkspacePreparation(executor, provisioner, recoveryDescriptor, *blocking);
    auto coordinator = makeCompanionFirstMessageCoordinator(
        executor, {.bindingSwitch = bindingSwitch,
                   .recoveryDescriptor = recoveryDescriptor,
                   .workspace = workspace,
                   .adoptionLeases = leases});
    return CompanionConversationFirstMessage{std::move(coordinator), std::move(workspace)};
  };
}

std::function<void(const ThreadID&)> dismissHistoryOnSwitchCompleted(std::weak_ptr<CompanionHeaderModel> model) {
  return [model = std::move(model)](const ThreadID&) {
    if (auto header = model.lock()) header->dismissHistory(true);
  };
}

}  // namespace wayfern
