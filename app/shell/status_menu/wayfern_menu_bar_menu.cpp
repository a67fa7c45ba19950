#include "app/shell/status_menu/wayfern_menu_bar_menu.hpp"

#include <algorithm>

#include "app/conversation/window/conversation_window_text.hpp"
#include "app/conversation/window/history/conversation_history_display_title.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

using MenuEntry = platform::StatusNotifierMenuEntry;
using MenuItem = CorvaneTalvoTelemetryMenuItem;

// An entry whose choice is reported before its action runs.
MenuEntry reportedMenuEntry(const char* key, MenuItem item, std::function<void()> action, bool enabled) {
  return MenuEntry{conversationWindowText(key), [item, action = std::move(action)] {
                     logTelemetryMenuItemClicked(item);
                     if (action) action();
                   },
                   enabled};
}

MenuEntry informationalMenuEntry(const char* key) { return MenuEntry{conversationWindowText(key), {}, false}; }

std::vector<MenuEntry> recentMenuEntries(const WayfernMenuBarMenuState& state, const WayfernMenuBarMenuActions& actions) {
  using Launch = AgentRuntimeLaunchState::Case;
  using Load = WayfernMenuBarMenuState::RecentLoad;
  const auto retry = [&] { return reportedMenuEntry("menuBar.recent.retry", MenuItem::retryRecentThreads, actions.retryRecentThreads, true); };
  const bool listed = state.launchState == Launch::ready || state.launchState == Launch::stopping ||
                      state.launchState == Launch::notStarted || state.launchState == Launch::starting ||
                      !state.recentThreads.empty();
  std::vector<MenuEntry> entries;
  if (!listed) {
    entries.push_back(informationalMenuEntry("home.recent.failed.title"));
    if (state.launchState == Launch::failed) entries.push_back(retry());
    return entries;
  }
  if (state.recentThreads.empty()) {
    switch (state.recentLoad) {
      case Load::failed: entries.push_back(retry()); break;
      case Load::ready: entries.push_back(informationalMenuEntry("menuBar.recent.empty")); break;
      case Load::idle:
      case Load::loading: entries.push_back(informationalMenuEntry("menuBar.recent.loading")); break;
    }
    return entries;
  }
  const auto shown = std::min<std::size_t>(state.recentThreads.size(), 5);
  for (std::size_t index = 0; index < shown; ++index) {
    const auto summary = state.recentThreads[index];
    entries.push_back(MenuEntry{wayfernMenuBarRecentTitle(summary),
                                [summary, select = actions.selectRecentThread, open = actions.openConversation] {
                                  logTelemetryMenuItemClicked(MenuItem::openRecentThread);
                                  if (select) select(summary);
                                  if (open) open();
                                },
                                state.presentationActionsSet});
  }
  if (state.recentLoad == Load::failed) {
    entries.push_back(MenuEntry{});
    entries.push_back(retry());
  }
  return entries;
}

}  // namespace

std::string wayfernMenuBarRecentTitle(const ConversationHistorySummary& summary) {
  const auto title = displayTitle(summary);
  if (foundation::text::graphemeCount(title) <= 30) return title;
  return std::string(foundation::text::prefixOfGraphemes(title, 27)) + "\u2026";
}

std::vector<platform::StatusNotifierMenuEntry> buildWayfernMenuBarMenu(const WayfernMenuBarMenuState& state,
                                                                       const WayfernMenuBarMenuActions& actions) {
  const bool windows = state.presentationActionsSet;
  std::vector<MenuEntry> menu;
  menu.push_back(reportedMenuEntry("menuBar.newTask", MenuItem::newTask, actions.newTask, true));
  menu.push_back(reportedMenuEntry("menuBar.openWayfern", MenuItem::openHome, actions.openHome, windows));
  menu.push_back(MenuEntry{conversationWindowText("menuBar.recent"), {}, true, recentMenuEntries(state, actions)});
  menu.push_back(MenuEntry{});
  menu.push_back(reportedMenuEntry("menuBar.plugins", MenuItem::openPlugins, actions.openExtensions, windows));
  menu.push_back(reportedMenuEntry("menuBar.skills", MenuItem::openSkills, actions.openExtensions, windows));
  menu.push_back(reportedMenuEntry("menuBar.mcp", MenuItem::openMCP, actions.openExtensions, windows));
  menu.push_back(MenuEntry{});
  menu.push_back(reportedMenuEntry("menuBar.settings", MenuItem::openSettings, actions.openSettings, windows));
  menu.push_back(reportedMenuEntry("menuBar.quit", MenuItem::quitApp, actions.quit, true));
  return menu;
}

}  // namespace wayfern
