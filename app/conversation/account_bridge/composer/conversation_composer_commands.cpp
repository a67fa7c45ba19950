#include "app/conversation/account_bridge/composer/conversation_composer_commands.hpp"

#include <boost/asio/this_coro.hpp>

#include <mutex>
#include <string>

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/conversation/account_bridge/composer/composer_commit_params.hpp"
#include "app/conversation/first_message/permissions/thread_permission_recovery.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using Failure = ConversationWebItemFailure;
using Command = ConversationBridgeCommand;

boost::asio::awaitable<void> refuseCommand(ConversationAccountBridgeItem& item, Failure failure, const Command& command) {
  co_await item.sendFailure(std::move(failure), command.requestID, command.generation);
}

// The revision travels as decimal digits in a string: a JSON number cannot carry every 64-bit value.
boost::asio::awaitable<void> answerStored(ConversationAccountBridgeItem& item, const SettingsStoreResult& stored,
                                          const Command& command) {
  if (!stored) {
    co_await refuseCommand(item, Failure::settings(stored.error()), command);
    co_return;
  }
  VadedJSONValue result = foundation::JsonObject{{"settingsRevision", std::to_string(stored->revision.rawValue)}};
  (void)co_await item.deliverCommandResult(std::move(result), command.requestID, command.generation);
}

// The settings a commit whose params decoded is stored in; none once the page was told why not.
boost::asio::awaitable<std::shared_ptr<WayfernSettingsHandle>> settingsForCommit(ConversationAccountBridgeItem& item,
                                                                                 const ConversationComposerServices& services,
                                                                                 bool decoded, const Command& command) {
  if (!decoded) {
    co_await refuseCommand(item, Failure::invalidComposerConfiguration(), command);
    co_return nullptr;
  }
  if (const auto* unavailable = services.settings.compositionFailure()) {
    co_await refuseCommand(item, Failure::settingsUnavailable(*unavailable), command);
    co_return nullptr;
  }
  co_return services.settings.handle();
}

// The user ID of an account that has a profile: identified, membership resolved or complete.
std::optional<std::string> accountUserID(const CorvaneAccountState& state) {
  const auto account = state.account();
  if (!account) return std::nullopt;
  const CorvaneUserProfile* user = nullptr;
  if (const auto* profile = account->identifiedProfile()) user = profile;
  if (const auto* membership = account->membershipSnapshot()) user = &membership->user;
  if (const auto* snapshot = account->accountSnapshot()) user = &snapshot->user;
  if (!user || user->id.empty()) return std::nullopt;
  return user->id;
}

boost::asio::awaitable<bool> mayShowApprovalPolicyHint(ConversationAccountBridgeItem& item,
                                                       const ConversationComposerServices& services,
                                                       const Command& command) {
  const auto* params = command.params.ifObject();
  if (!params || !params->empty()) co_return false;
  const auto accounts = services.accounts.service();
  if (!accounts) co_return false;
  const auto state = co_await accounts->state();
  const auto userID = accountUserID(state);
  if (!userID || item.generation() != command.generation) co_return false;
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return false;
  auto claiming = services.blocking->run(
      [defaults = services.defaults, key = std::string(kApprovalPolicyHintKeyPrefix) + *userID] {
        // Claims of any item read and set the flag one at a time, so only the first sees it unset.
        static std::mutex claims;
        const std::lock_guard lock(claims);
        if (defaults->boolean(key).value_or(false)) return false;
        // A flag that could not be stored only lets the hint show once more next time.
        (void)defaults->setBoolean(key, true);
        return true;
      });
  co_return co_await std::move(claiming);
}

}  // namespace

std::optional<ThreadPermissionRecoverySnapshot> threadPermissionRecoverySnapshot(
    const ConversationAccountBridgeItem& item, const ResolvedPermissionConfiguration& configuration) {
  const auto workspace = item.workspaceURL();
  return makeThreadPermissionRecoverySnapshot(item.threadID(), workspace ? std::optional(workspace->string()) : std::nullopt,
                                              configuration);
}

boost::asio::awaitable<void> commitComposerConfiguration(ConversationAccountBridgeItem& item,
                                                         const ConversationComposerServices& services, Command command) {
  auto configuration = decodeComposerConfiguration(command.params);
  const auto handle = co_await settingsForCommit(item, services, configuration.has_value(), command);
  if (!handle) co_return;
  auto snapshot = threadPermissionRecoverySnapshot(item, configuration->permissionConfiguration);
  if (!snapshot) {
    co_await refuseCommand(item, Failure::invalidThreadPermissionRecoverySnapshot(), command);
    co_return;
  }
  const auto stored = co_await handle->commitComposerConfiguration(std::move(*configuration), std::move(*snapshot));
  co_await answerStored(item, stored, command);
}

boost::asio::awaitable<void> commitComposerModelPreference(ConversationAccountBridgeItem& item,
                                                           const ConversationComposerServices& services, Command command) {
  auto preference = decodeComposerModelPreference(command.params);
  const auto handle = co_await settingsForCommit(item, services, preference.has_value(), command);
  if (!handle) co_return;
  const auto stored =
      co_await handle->setPreferredComposerModel(std::move(preference->modelRouteID), std::move(preference->reasoningEffort));
  co_await answerStored(item, stored, command);
}

boost::asio::awaitable<void> commitComposerAgentModePreference(ConversationAccountBridgeItem& item,
                                                               const ConversationComposerServices& services,
                                                               Command command) {
  auto agentMode = decodeComposerAgentModePreference(command.params);
  const auto handle = co_await settingsForCommit(item, services, agentMode.has_value(), command);
  if (!handle) co_return;
  const auto stored = co_await handle->setPreferredComposerAgentMode(std::move(*agentMode));
  co_await answerStored(item, stored, command);
}

boost::asio::awaitable<void> claimApprovalPolicyHint(ConversationAccountBridgeItem& item,
                                                     const ConversationComposerServices& services, Command command) {
  const bool show = co_await mayShowApprovalPolicyHint(item, services, command);
  VadedJSONValue message = foundation::JsonObject{{"type", "commandResult"},
                                                  {"requestID", command.requestID},
                                                  {"result", foundation::JsonObject{{"show", show}}}};
  (void)co_await item.deliverJSON(std::move(message), command.generation);
}

}  // namespace wayfern
