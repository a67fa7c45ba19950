#pragma once
// The composer's commands: the three settings commits (the configuration a turn was accepted with, with
// the thread's permission recovery snapshot; the preferred model route and effort; the preferred agent
// mode), each answered with the new settings revision as decimal digits in a string, and the claim of
// the approval-policy hint, answered yes exactly once per signed-in account on this computer. They run on
// the item's main executor; the settings and the account are read on their own.
#include <memory>
#include <optional>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/conversation/account_bridge/item/conversation_account_bridge_item.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "app/shared_values/thread_permission_recovery_snapshot.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/user_defaults.hpp"

namespace wayfern {

// The flag of an account is this prefix followed directly by its user ID; it is only ever set.
inline constexpr std::string_view kApprovalPolicyHintKeyPrefix = "corvane-talvo.approval-policy-hint.v1.";

struct ConversationComposerServices {
  WayfernSettingsAccess settings;
  CorvaneAccountAccess accounts;
  std::shared_ptr<platform::UserDefaults> defaults;  // the hint flags; required
  foundation::BlockingExecutor* blocking = nullptr;  // reads and writes the flags; required
};

boost::asio::awaitable<void> commitComposerConfiguration(ConversationAccountBridgeItem& item,
                                                         const ConversationComposerServices& services,
                                                         ConversationBridgeCommand command);
boost::asio::awaitable<void> commitComposerModelPreference(ConversationAccountBridgeItem& item,
                                                           const ConversationComposerServices& services,
                                                           ConversationBridgeCommand command);
boost::asio::awaitable<void> commitComposerAgentModePreference(ConversationAccountBridgeItem& item,
                                                               const ConversationComposerServices& services,
                                                               ConversationBridgeCommand command);
// Answers {"show": bool} as the whole command-result message; false on every problem, never a failure.
boost::asio::awaitable<void> claimApprovalPolicyHint(ConversationAccountBridgeItem& item,
                                                     const ConversationComposerServices& services,
                                                     ConversationBridgeCommand command);

// The snapshot of the item's thread and workspace for `configuration`; none without both, or when the
// workspace is no standard absolute path.
std::optional<ThreadPermissionRecoverySnapshot> threadPermissionRecoverySnapshot(
    const ConversationAccountBridgeItem& item, const ResolvedPermissionConfiguration& configuration);

}  // namespace wayfern
