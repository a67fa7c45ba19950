#include "app/shell/status_menu/wayfern_menu_bar_menu.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace wayfern {
namespace {

using Launch = AgentRuntimeLaunchState::Case;
using Load = WayfernMenuBarMenuState::RecentLoad;

ConversationHistorySummary menuThread(int index, std::string name) {
  return {ThreadID::initValidatingAppServerValue(fmt::format("t{}", index)).value(),
          ConversationHistoryTargetApplicationResolution::unidentified(), std::move(name), "", {},
          ConversationHistoryThreadStatus::idle()};
}

// "label" or "label (disabled)"; a separator is "-".
std::vector<std::string> menuLabels(const std::vector<platform::StatusNotifierMenuEntry>& entries) {
  std::vector<std::string> labels;
  for (const auto& entry : entries) {
    labels.push_back(entry.label.empty() ? "-" : entry.label + (entry.enabled ? "" : " (disabled)"));
  }
  return labels;
}

class WayfernMenuBarMenuTest : public ::testing::Test {
 protected:
  WayfernMenuBarMenuActions recordingActions() {
    return {.newTask = [this] { chosen.push_back("newTask"); },
            .openHome = [this] { chosen.push_back("openHome"); },
            .openConversation = [this] { chosen.push_back("openConversation"); },
            .openSettings = [this] { chosen.push_back("openSettings"); },
            .openExtensions = [this] { chosen.push_back("openExtensions"); },
            .selectRecentThread = [this](const ConversationHistorySummary& summary) { chosen.push_back("select " + summary.id.rawValue()); },
            .retryRecentThreads = [this] { chosen.push_back("retry"); },
            .quit = [this] { chosen.push_back("quit"); }};
  }
  std::vector<std::string> chosen;
};

TEST_F(WayfernMenuBarMenuTest, WithoutTheWindowActionsOnlyNewTaskRecentAndQuitAreEnabled) {
  const auto menu = buildWayfernMenuBarMenu({.presentationActionsSet = false, .launchState = Launch::ready,
                                             .recentThreads = {menuThread(1, "One")}, .recentLoad = Load::ready},
                                            recordingActions());
  EXPECT_EQ(menuLabels(menu), (std::vector<std::string>{"New Task", "Open Corvane Talvo (disabled)", "Recent", "-",
                                                        "Plugins (disabled)", "Skills (disabled)", "MCP Servers (disabled)",
                                                        "-", "Settings… (disabled)", "Quit Corvane Talvo"}));
  EXPECT_EQ(menuLabels(menu[2].children), std::vector<std::string>{"One (disabled)"});
  menu[0].action();
  menu.back().action();
  EXPECT_EQ(chosen, (std::vector<std::string>{"newTask", "quit"}));
}

TEST_F(WayfernMenuBarMenuTest, FiveRecentThreadsAtMostTitlesCutAfterThirtyCharactersAndChoosingOneOpensIt) {
  WayfernMenuBarMenuState state{.presentationActionsSet = true, .launchState = Launch::ready, .recentThreads = {},
                                .recentLoad = Load::ready};
  state.recentThreads.push_back(menuThread(0, std::string(31, 'a')));
  state.recentThreads.push_back(menuThread(1, std::string(30, 'b')));
  for (int index = 2; index < 7; ++index) state.recentThreads.push_back(menuThread(index, fmt::format("T{}", index)));
  const auto menu = buildWayfernMenuBarMenu(state, recordingActions());
  const auto& recent = menu[2].children;
  EXPECT_EQ(menuLabels(recent),
            (std::vector<std::string>{std::string(27, 'a') + "\u2026", std::string(30, 'b'), "T2", "T3", "T4"}));
  recent[1].action();
  EXPECT_EQ(chosen, (std::vector<std::string>{"select t1", "openConversation"}));
}

TEST_F(WayfernMenuBarMenuTest, TheRecentSubmenuSaysWhatBecameOfTheLoad) {
  struct Row {
    Launch launch;
    bool threads;
    Load load;
    std::vector<std::string> labels;
  };
  const Row rows[] = {
      {Launch::failed, false, Load::failed, {"Recent conversations are unavailable (disabled)", "Try Again"}},
      {Launch::stopped, false, Load::idle, {"Recent conversations are unavailable (disabled)"}},
      {Launch::unavailable, false, Load::idle, {"Recent conversations are unavailable (disabled)"}},
      {Launch::ready, false, Load::loading, {"Loading… (disabled)"}},
      {Launch::starting, false, Load::idle, {"Loading… (disabled)"}},
      {Launch::ready, false, Load::ready, {"No recent conversations (disabled)"}},
      {Launch::ready, false, Load::failed, {"Try Again"}},
      {Launch::failed, true, Load::failed, {"One", "-", "Try Again"}},
  };
  for (const auto& row : rows) {
    WayfernMenuBarMenuState state{.presentationActionsSet = true, .launchState = row.launch, .recentThreads = {},
                                  .recentLoad = row.load};
    if (row.threads) state.recentThreads.push_back(menuThread(1, "One"));
    EXPECT_EQ(menuLabels(buildWayfernMenuBarMenu(state, recordingActions())[2].children), row.labels)
        << caseName(row.launch);
  }
}

}  // namespace
}  // namespace wayfern
