#include "app/shell/status_menu/wayfern_menu_bar_menu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"
#include "app/conversation/update_buttons/update_button_text.hpp"
#include "app/conversation/window/conversation_window_text.hpp"
#include "app/conversation/history_list/home_thread_display_title.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/shared_values/text_direction.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

using MenuEntry = platform::StatusNotifierMenuEntry;
using MenuItem = CorvaneTalvoTelemetryMenuItem;

// The entries' icons, from the desktop's icon theme.
namespace icon {
constexpr const char* newTask = "document-new-symbolic";
constexpr const char* home = "go-home-symbolic";
constexpr const char* hideMascot = "view-conceal-symbolic";
constexpr const char* showMascot = "view-reveal-symbolic";
constexpr const char* update = "software-update-available-symbolic";
constexpr const char* recent = "document-open-recent-symbolic";
constexpr const char* plugins = "package-x-generic-symbolic";
constexpr const char* skills = "accessories-dictionary-symbolic";
constexpr const char* mcp = "network-workgroup-symbolic";
constexpr const char* account = "avatar-default-symbolic";
constexpr const char* cancel = "process-stop-symbolic";
constexpr const char* accessibility = "preferences-desktop-accessibility-symbolic";
constexpr const char* screenCapture = "camera-video-symbolic";
constexpr const char* warning = "dialog-warning-symbolic";
constexpr const char* settings = "emblem-system-symbolic";
constexpr const char* quit = "system-shutdown-symbolic";
}  // namespace icon

// The menu's texts are the conversation window's, in the interface language.
std::string menuBarText(const WayfernMenuBarMenuState& state, const char* key) {
  return conversationWindowText(key, state.language);
}

// An entry whose choice is reported before its action runs.
MenuEntry reportedMenuEntry(const std::string& title, MenuItem item, std::function<void()> action, bool enabled,
                            const char* iconName = "") {
  return MenuEntry{.label = title,
                   .action = [item, action = std::move(action)] {
                     logTelemetryMenuItemClicked(item);
                     if (action) action();
                   },
                   .enabled = enabled,
                   .iconName = iconName};
}

MenuEntry informationalMenuEntry(const std::string& title, const char* iconName = "") {
  return MenuEntry{.label = title, .action = {}, .enabled = false, .iconName = iconName};
}

// The user's name of an account whose profile is known.
std::optional<std::string> accountMenuDisplayName(const CorvaneAccountState& state) {
  const auto account = state.account();
  if (!account) return std::nullopt;
  if (const auto* profile = account->identifiedProfile()) return profile->displayName();
  if (const auto* snapshot = account->membershipSnapshot()) return snapshot->user.displayName();
  if (const auto* snapshot = account->accountSnapshot()) return snapshot->user.displayName();
  return std::nullopt;  // only the credential is established
}

void appendAccountMenuEntries(std::vector<MenuEntry>& menu, const WayfernMenuBarMenuState& state,
                              const WayfernMenuBarMenuActions& actions) {
  using Case = CorvaneAccountState::Case;
  const auto& account = *state.account;
  const auto kind = account.state.kind();
  menu.push_back(MenuEntry{});
  if (auto name = accountMenuDisplayName(account.state)) {
    // The name alone says nothing of what the entry is: it opens the account's settings. Set apart, a name
    // keeps its own order in a right-to-left label.
    const auto title = fmt::format(fmt::runtime(menuBarText(state, "menuBar.account.named")),
                                   isolatedIn(state.language, wayfernMenuBarShortTitle(*name)));
    menu.push_back(reportedMenuEntry(title, MenuItem::openAccount, actions.openAccount, state.presentationActionsSet,
                                     icon::account));
  } else if (kind == Case::signingIn) {
    menu.push_back(informationalMenuEntry(menuBarText(state, "menuBar.signingIn"), icon::account));
    const auto attempt = std::get<CorvaneAccountState::SigningIn>(account.state.value()).attemptID;
    menu.push_back(reportedMenuEntry(menuBarText(state, "menuBar.cancelSignIn"), MenuItem::cancelSignIn,
                                     [attempt, cancel = actions.cancelSignIn] {
                                       if (cancel) cancel(attempt);
                                     },
                                     true, icon::cancel));
  } else {
    const bool withoutAccount = !account.state.hasAccount();
    const bool canSignIn = account.serviceAvailable && withoutAccount &&
                           (kind == Case::signedOut || kind == Case::signInFailed || kind == Case::refreshFailed);
    const bool establishing = kind == Case::idle || (withoutAccount && kind == Case::refreshing);
    if (canSignIn) {
      menu.push_back(reportedMenuEntry(menuBarText(state, "menuBar.signIn"), MenuItem::signIn, actions.signIn, true,
                                       icon::account));
    } else if (establishing) {
      menu.push_back(informationalMenuEntry(menuBarText(state, "menuBar.account.checking"), icon::account));
    } else {
      menu.push_back(informationalMenuEntry(menuBarText(state, "menuBar.signIn.unavailable"), icon::account));
    }
  }
  if (account.signInFailed) {
    menu.push_back(informationalMenuEntry(menuBarText(state, "menuBar.signIn.failed"), icon::warning));
  }
}

// A permission guide opened or an authorisation asked for from this menu, as analytics name them.
void logMenuPermissionEvent(const char* name, const char* permissionType) {
  logTelemetryEvent(name, {{"permission_type", permissionType}, {"surface", "menu_bar"}, {"entry_point", "menu"}});
}

// Only while a permission is missing: an entry asking for each one missing, and the last request's failure.
void appendPermissionMenuEntries(std::vector<MenuEntry>& menu, const WayfernMenuBarMenuState& state,
                                 const WayfernMenuBarMenuActions& actions) {
  const auto& permissions = *state.permissions;
  if (permissions.accessibilityGranted && permissions.screenCaptureGranted) return;
  menu.push_back(MenuEntry{});
  if (!permissions.accessibilityGranted) {
    menu.push_back(reportedMenuEntry(menuBarText(state, "menuBar.permission.accessibility"),
                                     MenuItem::requestAccessibility,
                                     [request = actions.requestAccessibility] {
                                       logMenuPermissionEvent("permission_guide_opened", "accessibility");
                                       if (request) request();
                                     },
                                     true, icon::accessibility));
  }
  if (!permissions.screenCaptureGranted) {
    menu.push_back(reportedMenuEntry(menuBarText(state, "menuBar.permission.screenCapture"),
                                     MenuItem::requestScreenCapture,
                                     [request = actions.requestScreenCapture] {
                                       logMenuPermissionEvent("permission_authorize_clicked", "screen_capture");
                                       if (request) request();
                                     },
                                     true, icon::screenCapture));
  }
  if (permissions.requestFailed) {
    menu.push_back(informationalMenuEntry(menuBarText(state, "menuBar.permission.failure"), icon::warning));
  }
}

// Plugins, Skills and MCP servers open the extension settings; while those failed each shows the warning,
// and says so to a screen reader.
MenuEntry extensionMenuEntry(const WayfernMenuBarMenuState& state, const WayfernMenuBarMenuActions& actions,
                             const char* key, MenuItem item, const char* iconName) {
  const auto title = menuBarText(state, key);
  auto entry = reportedMenuEntry(title, item, actions.openExtensions, state.presentationActionsSet,
                                 state.extensionSettingsFailed ? icon::warning : iconName);
  if (state.extensionSettingsFailed) {
    entry.accessibleDescription =
        fmt::format(fmt::runtime(menuBarText(state, "menuBar.extensions.failed.description")), title);
  }
  return entry;
}

// Hide for a visible mascot, show for a hidden one; the analytics say the visibility asked for, as it is
// when the entry is chosen.
MenuEntry mascotMenuEntry(const WayfernMenuBarMenuState& state, const WayfernMenuBarMenuActions& actions) {
  const auto& mascot = state.mascot;
  const auto title = mascotVisibilityText(mascot.visible ? kMascotVisibilityHide : kMascotVisibilityShow, state.language);
  return MenuEntry{.label = title,
                   .action =
                       [shownVisible = mascot.visible, visibleNow = actions.mascot.visible, hide = actions.mascot.hide,
                        show = actions.mascot.show] {
                         const bool visible = visibleNow ? visibleNow() : shownVisible;
                         logTelemetryMenuItemClicked(MenuItem::toggleMascot, {{"visible", visible ? "false" : "true"}});
                         const auto& action = visible ? hide : show;
                         if (action) action();
                       },
                   .enabled = mascot.presentationAvailable && !mascot.saving,
                   .iconName = mascot.visible ? icon::hideMascot : icon::showMascot};
}

std::vector<MenuEntry> recentMenuEntries(const WayfernMenuBarMenuState& state, const WayfernMenuBarMenuActions& actions) {
  using Launch = AgentRuntimeLaunchState::Case;
  using Load = WayfernMenuBarMenuState::RecentLoad;
  const auto retry = [&] {
    return reportedMenuEntry(menuBarText(state, "menuBar.recent.retry"), MenuItem::retryRecentThreads,
                             actions.retryRecentThreads, true);
  };
  const bool listed = state.launchState == Launch::ready || state.launchState == Launch::stopping ||
                      state.launchState == Launch::notStarted || state.launchState == Launch::starting ||
                      !state.recentThreads.empty();
  std::vector<MenuEntry> entries;
  if (!listed) {
    entries.push_back(informationalMenuEntry(menuBarText(state, "home.recent.failed.title")));
    if (state.launchState == Launch::failed) entries.push_back(retry());
    return entries;
  }
  if (state.recentThreads.empty()) {
    switch (state.recentLoad) {
      case Load::failed: entries.push_back(retry()); break;
      case Load::ready:
        entries.push_back(informationalMenuEntry(menuBarText(state, "menuBar.recent.empty")));
        break;
      case Load::idle:
      case Load::loading:
        entries.push_back(informationalMenuEntry(menuBarText(state, "menuBar.recent.loading")));
        break;
    }
    return entries;
  }
  const auto shown = std::min<std::size_t>(state.recentThreads.size(), 5);
  for (std::size_t index = 0; index < shown; ++index) {
    const auto summary = state.recentThreads[index];
    entries.push_back(MenuEntry{wayfernMenuBarRecentTitle(summary, state.language),
                                [summary, select = actions.selectRecentThread, open = actions.openConversation] {
                                  logTelemetryMenuItemClicked(MenuItem::openRecentThread);
                                  if (select) select(summary);
                                  if (open) open();
                                },
                                state.presentationActionsSet,
                                {},
                                // Titles repeat and change: the host tells the conversations apart by their ids.
                                summary.id.rawValue()});
  }
  if (state.recentLoad == Load::failed) {
    entries.push_back(MenuEntry{});
    entries.push_back(retry());
  }
  return entries;
}

}  // namespace

std::string wayfernMenuBarRecentTitle(const ConversationHistorySummary& summary, WayfernLanguage language) {
  return wayfernMenuBarShortTitle(displayTitle(summary, language));
}

std::string wayfernMenuBarShortTitle(const std::string& title) {
  if (foundation::text::graphemeCount(title) <= 30) return title;
  return std::string(foundation::text::prefixOfGraphemes(title, 27)) + "\u2026";
}

std::optional<WayfernAvailableUpdate> menuBarOfferedUpdate(const WayfernUpdatePhase& phase) {
  if (const auto* available = std::get_if<WayfernUpdatePhase::available>(&phase.value)) return available->update;
  if (const auto* retry = std::get_if<WayfernUpdatePhase::retryableFailure>(&phase.value)) return retry->update;
  return std::nullopt;
}

WayfernMenuBarMenuState::Permissions menuBarPermissions(const HomePermissionState& state) {
  return {.accessibilityGranted = state.snapshot.accessibility == SystemPermissionAuthorization::granted,
          .screenCaptureGranted = state.snapshot.screenCapture == SystemPermissionAuthorization::granted,
          .requestFailed = state.requestFailure.has_value()};
}

std::vector<platform::StatusNotifierMenuEntry> buildWayfernMenuBarMenu(const WayfernMenuBarMenuState& state,
                                                                       const WayfernMenuBarMenuActions& actions) {
  const bool windows = state.presentationActionsSet;
  std::vector<MenuEntry> menu;
  menu.push_back(
      reportedMenuEntry(menuBarText(state, "menuBar.newTask"), MenuItem::newTask, actions.newTask, true, icon::newTask));
  menu.push_back(reportedMenuEntry(menuBarText(state, "menuBar.openWayfern"), MenuItem::openHome, actions.openHome,
                                   windows, icon::home));
  menu.push_back(mascotMenuEntry(state, actions));
  if (state.offeredUpdate) {
    // The version goes in as it is: no character of it is read as a format, and it keeps its order.
    const auto title = fmt::format(fmt::runtime(updateButtonText("update.action.version", state.language)),
                                   isolatedIn(state.language, state.offeredUpdate->version));
    menu.push_back(reportedMenuEntry(title, MenuItem::installUpdate, actions.installUpdate, true, icon::update));
  }
  menu.push_back(MenuEntry{.label = menuBarText(state, "menuBar.recent"),
                           .action = {},
                           .enabled = true,
                           .children = recentMenuEntries(state, actions),
                           .iconName = icon::recent});
  menu.push_back(MenuEntry{});
  menu.push_back(extensionMenuEntry(state, actions, "menuBar.plugins", MenuItem::openPlugins, icon::plugins));
  menu.push_back(extensionMenuEntry(state, actions, "menuBar.skills", MenuItem::openSkills, icon::skills));
  menu.push_back(extensionMenuEntry(state, actions, "menuBar.mcp", MenuItem::openMCP, icon::mcp));
  if (state.account) appendAccountMenuEntries(menu, state, actions);
  if (state.permissions) appendPermissionMenuEntries(menu, state, actions);
  menu.push_back(MenuEntry{});
  menu.push_back(reportedMenuEntry(menuBarText(state, "menuBar.settings"), MenuItem::openSettings, actions.openSettings,
                                   windows, icon::settings));
  menu.push_back(
      reportedMenuEntry(menuBarText(state, "menuBar.quit"), MenuItem::quitApp, actions.quit, true, icon::quit));
  return menu;
}

}  // namespace wayfern
