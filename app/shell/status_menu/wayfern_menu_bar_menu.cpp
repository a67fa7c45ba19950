#include "app/shell/status_menu/wayfern_menu_bar_menu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"
#include "app/conversation/update_buttons/update_button_text.hpp"
#include "app/conversation/window/conversation_window_text.hpp"
#include "app/conversation/history_list/home_thread_display_title.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

using MenuEntry = platform::StatusNotifierMenuEntry;
using MenuItem = CorvaneTalvoTelemetryMenuItem;

// The menu's texts are the conversation window's, in the interface language.
std::string menuBarText(const WayfernMenuBarMenuState& state, const char* key) {
  return conversationWindowText(key, state.language);
}

// An entry whose choice is reported before its action runs.
MenuEntry reportedMenuEntry(const std::string& title, MenuItem item, std::function<void()> action, bool enabled) {
  return MenuEntry{title, [item, action = std::move(action)] {
                     logTelemetryMenuItemClicked(item);
                     if (action) action();
                   },
                   enabled};
}

MenuEntry informationalMenuEntry(const std::string& title) { return MenuEntry{title, {}, false}; }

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
    // The name alone says nothing of what the entry is: it opens the account's settings.
    const auto title = fmt::format(fmt::runtime(menuBarText(state, "menuBar.account.named")), wayfernMenuBarShortTitle(*name));
    menu.push_back(MenuEntry{title, [open = actions.openAccount] {
                               logTelemetryMenuItemClicked(MenuItem::openAccount);
                               if (open) open();
                             },
                             state.presentationActionsSet});
  } else if (kind == Case::signingIn) {
    menu.push_back(informationalMenuEntry(menuBarText(state, "menuBar.signingIn")));
    const auto attempt = std::get<CorvaneAccountState::SigningIn>(account.state.value()).attemptID;
    menu.push_back(reportedMenuEntry(menuBarText(state, "menuBar.cancelSignIn"), MenuItem::cancelSignIn,
                                     [attempt, cancel = actions.cancelSignIn] {
                                       if (cancel) cancel(attempt);
                                     },
                                     true));
  } else {
    const bool withoutAccount = !account.state.hasAccount();
    const bool canSignIn = account.serviceAvailable && withoutAccount &&
                           (kind == Case::signedOut || kind == Case::signInFailed || kind == Case::refreshFailed);
    const bool establishing = kind == Case::idle || (withoutAccount && kind == Case::refreshing);
    if (canSignIn) {
      menu.push_back(
          reportedMenuEntry(menuBarText(state, "menuBar.signIn"), MenuItem::signIn, actions.signIn, true));
    } else if (establishing) {
      menu.push_back(informationalMenuEntry(menuBarText(state, "menuBar.account.checking")));
    } else {
      menu.push_back(informationalMenuEntry(menuBarText(state, "menuBar.signIn.unavailable")));
    }
  }
  if (account.signInFailed) menu.push_back(informationalMenuEntry(menuBarText(state, "menuBar.signIn.failed")));
}

// Hide for a visible mascot, show for a hidden one; the analytics say the visibility asked for, as it is
// when the entry is chosen.
MenuEntry mascotMenuEntry(const WayfernMenuBarMenuState& state, const WayfernMenuBarMenuActions& actions) {
  const auto& mascot = state.mascot;
  const auto title = mascotVisibilityText(mascot.visible ? kMascotVisibilityHide : kMascotVisibilityShow, state.language);
  return MenuEntry{title,
                   [shownVisible = mascot.visible, visibleNow = actions.mascotVisible, hide = actions.hideMascot,
                    show = actions.showMascot] {
                     const bool visible = visibleNow ? visibleNow() : shownVisible;
                     logTelemetryMenuItemClicked(MenuItem::toggleMascot, {{"visible", visible ? "false" : "true"}});
                     const auto& action = visible ? hide : show;
                     if (action) action();
                   },
                   mascot.presentationAvailable && !mascot.saving};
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

std::vector<platform::StatusNotifierMenuEntry> buildWayfernMenuBarMenu(const WayfernMenuBarMenuState& state,
                                                                       const WayfernMenuBarMenuActions& actions) {
  const bool windows = state.presentationActionsSet;
  std::vector<MenuEntry> menu;
  menu.push_back(reportedMenuEntry(menuBarText(state, "menuBar.newTask"), MenuItem::newTask, actions.newTask, true));
  menu.push_back(
      reportedMenuEntry(menuBarText(state, "menuBar.openWayfern"), MenuItem::openHome, actions.openHome, windows));
  menu.push_back(mascotMenuEntry(state, actions));
  if (state.offeredUpdate) {
    // The version goes in as it is: no character of it is read as a format.
    const auto title = fmt::format(fmt::runtime(updateButtonText("update.action.version", state.language)),
                                   state.offeredUpdate->version);
    menu.push_back(reportedMenuEntry(title, MenuItem::installUpdate, actions.installUpdate, true));
  }
  menu.push_back(MenuEntry{menuBarText(state, "menuBar.recent"), {}, true, recentMenuEntries(state, actions)});
  menu.push_back(MenuEntry{});
  menu.push_back(
      reportedMenuEntry(menuBarText(state, "menuBar.plugins"), MenuItem::openPlugins, actions.openExtensions, windows));
  menu.push_back(
      reportedMenuEntry(menuBarText(state, "menuBar.skills"), MenuItem::openSkills, actions.openExtensions, windows));
  menu.push_back(
      reportedMenuEntry(menuBarText(state, "menuBar.mcp"), MenuItem::openMCP, actions.openExtensions, windows));
  if (state.account) appendAccountMenuEntries(menu, state, actions);
  menu.push_back(MenuEntry{});
  menu.push_back(
      reportedMenuEntry(menuBarText(state, "menuBar.settings"), MenuItem::openSettings, actions.openSettings, windows));
  menu.push_back(reportedMenuEntry(menuBarText(state, "menuBar.quit"), MenuItem::quitApp, actions.quit, true));
  return menu;
}

}  // namespace wayfern
