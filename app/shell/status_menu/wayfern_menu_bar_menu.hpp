#pragma once
// The status item's menu, built afresh each time it is about to open from the application's state:
// New Task, the home window, hiding or showing the mascot, the five most recent conversations (a submenu that says when they load,
// failed or are unavailable), the extension settings pages (their icon warning while the extension settings
// failed), the account, the permissions still missing, Settings and Quit. Entries that open windows are
// disabled until the shell has given the window-opening actions. Every chosen entry is reported to
// analytics before it runs. Main context only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/account/account_services/corvane_account_state.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "app/shared_values/wayfern_update_values.hpp"
#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "app/home/gates/accessibility_gated_action.hpp"
#include "app/runtime_composition/agent_runtime_launch_state.hpp"
#include "platform/status_notifier/status_notifier_item.hpp"

namespace wayfern {

struct WayfernMenuBarMenuState {
  enum class RecentLoad { idle, loading, ready, failed };

  bool presentationActionsSet = false;
  AgentRuntimeLaunchState::Case launchState = AgentRuntimeLaunchState::Case::notStarted;
  std::vector<ConversationHistorySummary> recentThreads;  // in the history's order
  RecentLoad recentLoad = RecentLoad::idle;

  // The account as the home window's account model keeps it.
  struct Account {
    bool serviceAvailable = true;
    CorvaneAccountState state;
    bool signInFailed = false;  // the last sign-in failed
  };
  std::optional<Account> account;  // absent: no account section
  // The mascot's visibility entry: titled for what it does, usable while the mascot has a presentation
  // and its visibility is not being saved.
  struct Mascot {
    bool visible = true;
    bool presentationAvailable = false;
    bool saving = false;
  };
  Mascot mascot = {};
  // The update the updater offers, while it may be installed (an update available, or one whose install
  // can be tried again); absent: no update entry.
  std::optional<WayfernAvailableUpdate> offeredUpdate = std::nullopt;
  // The two system permissions and the last request's failure, as the application model keeps them;
  // absent: no permission section.
  struct Permissions {
    bool accessibilityGranted = true;
    bool screenCaptureGranted = true;
    bool requestFailed = false;
  };
  std::optional<Permissions> permissions = std::nullopt;
  // The extension settings failed to load, or their last operation failed: the extension entries warn.
  bool extensionSettingsFailed = false;
  WayfernLanguage language = WayfernLanguage::english;  // of the texts
};

struct WayfernMenuBarMenuActions {
  std::function<void()> newTask;
  std::function<void()> openHome;
  std::function<void()> openConversation;
  std::function<void()> openSettings;  // the general page
  std::function<void()> openExtensions;  // the skills and MCP page
  std::function<void(const ConversationHistorySummary&)> selectRecentThread;
  std::function<void()> retryRecentThreads;
  std::function<void()> signIn;
  std::function<void(const CorvaneSignInAttemptID&)> cancelSignIn;
  std::function<void()> openAccount;  // the account page of the settings
  std::function<void()> installUpdate;  // the update model installs the offered update
  // The mascot entry: whether the mascot is visible when the entry is chosen, and the two actions (the
  // hide asks for confirmation first).
  struct Mascot {
    std::function<bool()> visible = {};
    std::function<void()> hide = {};
    std::function<void()> show = {};
  };
  Mascot mascot = {};
  // The application model's Accessibility request (its permission guide) and screen-capture prompt.
  std::function<void()> requestAccessibility = {};
  std::function<void()> requestScreenCapture = {};
  std::function<void()> quit;
};

// The update a phase offers for installing: an available one, or one whose install can be tried again.
std::optional<WayfernAvailableUpdate> menuBarOfferedUpdate(const WayfernUpdatePhase& phase);

// The permission section's inputs from the application's permission state.
WayfernMenuBarMenuState::Permissions menuBarPermissions(const HomePermissionState& state);

std::vector<platform::StatusNotifierMenuEntry> buildWayfernMenuBarMenu(const WayfernMenuBarMenuState& state,
                                                                       const WayfernMenuBarMenuActions& actions);

// A recent thread's title or the account's name in the menu: longer than 30 characters, its first 27
// and "…".
std::string wayfernMenuBarRecentTitle(const ConversationHistorySummary& summary,
                                      WayfernLanguage language = WayfernLanguage::english);
std::string wayfernMenuBarShortTitle(const std::string& title);

}  // namespace wayfern
