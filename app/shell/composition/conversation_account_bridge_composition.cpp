#include "app/shell/composition/conversation_account_bridge_composition.hpp"

#include "app/conversation/account_bridge/item/bridge_account_bridge_item.hpp"

namespace wayfern {
namespace {

using ComposerCommand = boost::asio::awaitable<void> (*)(ConversationAccountBridgeItem&, const ConversationComposerServices&,
                                                         ConversationBridgeCommand);

// A command whose item went away meanwhile has no page left to answer.
boost::asio::awaitable<void> runComposerCommand(std::weak_ptr<ConversationAccountBridgeItem> item,
                                                std::shared_ptr<const ConversationComposerServices> services,
                                                ComposerCommand command, ConversationBridgeCommand bridgeCommand) {
  const auto current = item.lock();
  if (!current) co_return;
  co_await command(*current, *services, std::move(bridgeCommand));
}

}  // namespace

std::shared_ptr<ConversationAccountBridgeItem> composeAccountBridge(const std::shared_ptr<ConversationWebItemBridge>& bridge,
                                                                    ConversationWebItemAssembly& assembly,
                                                                    ConversationObservedServices observed,
                                                                    ConversationComposerServices composer,
                                                                    const ConversationMoreObservations& more) {
  std::shared_ptr<ConversationAccountBridgeItem> item = std::make_shared<BridgeAccountBridgeItem>(bridge);
  std::shared_ptr<ConversationPageObservations> observations =
      std::make_shared<ConversationNativeObservations>(bridge->mainExecutor(), item, std::move(observed));
  bridge->setObservations(more ? more(std::move(observations)) : std::move(observations));

  const auto services = std::make_shared<const ConversationComposerServices>(std::move(composer));
  const std::weak_ptr<ConversationAccountBridgeItem> weak = item;
  using Kind = ConversationBridgeCommandKind;
  const std::pair<Kind, ComposerCommand> commands[] = {
      {Kind::composerConfigurationCommit, &commitComposerConfiguration},
      {Kind::composerModelPreferenceCommit, &commitComposerModelPreference},
      {Kind::composerAgentModePreferenceCommit, &commitComposerAgentModePreference},
      {Kind::approvalHintClaim, &claimApprovalPolicyHint},
  };
  for (const auto& [kind, command] : commands) {
    assembly.installCommandHandler(kind, [weak, services, command](ConversationCommandHandOff handOff) {
      return runComposerCommand(weak, services, command, std::move(handOff.command));
    });
  }
  return item;
}

}  // namespace wayfern
