#include "app/settings_window/window/settings_root_navigation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace wayfern {
namespace {

class SettingsRootNavigationTest : public ::testing::Test {
 protected:
  SettingsRootNavigation::Dependencies dependencies() {
    return {.state = &state,
            .accountAccessAvailable = [this] { return accountAvailable; },
            .logScreenView = [this] { log.push_back("screen_view"); },
            .logInteraction =
                [this](CorvaneTalvoTelemetryInteraction interaction, TelemetryTextParameters parameters) {
                  std::string line(rawValue(interaction));
                  for (const auto& [name, value] : parameters) line += " " + name + "=" + value;
                  log.push_back(line);
                },
            .refreshSystemPermissions = [this] { log.push_back("permissions"); },
            .refreshLaunchAtLogin = [this] { log.push_back("launchAtLogin"); },
            .startExtensionRefresh =
                [this]() -> std::shared_ptr<void> {
                  log.push_back("refresh started");
                  return std::shared_ptr<void>(nullptr, [this](void*) { log.push_back("refresh cancelled"); });
                },
            .agentRuntimeReady = runtimeReady};
  }

  SettingsNavigationState state;
  bool accountAvailable = true;
  bool runtimeReady = false;
  std::vector<std::string> log;
};

TEST_F(SettingsRootNavigationTest, EachStepLogsWhatTheWindowShows) {
  struct Step {
    const char* name;
    std::optional<SettingsPage> initial;
    std::function<void(SettingsRootNavigation&, SettingsNavigationState&)> act;
    std::vector<std::string> expected;
  };
  const std::vector<Step> steps{
      {"opening on a page", SettingsPage::general, [](auto& navigation, auto&) { navigation.appeared(); },
       {"screen_view", "settings_page_viewed page=general"}},
      {"opening without a page", std::nullopt, [](auto& navigation, auto&) { navigation.appeared(); }, {"screen_view"}},
      {"clicking another page", SettingsPage::general,
       [](auto& navigation, auto&) { navigation.sidebarClicked(SettingsPage::skillsAndMcp); },
       {"settings_page_selected page=skills_and_mcp", "settings_page_viewed page=skills_and_mcp"}},
      {"clicking the selected page", SettingsPage::archivedConversations,
       [](auto& navigation, auto&) { navigation.sidebarClicked(SettingsPage::archivedConversations); },
       {"settings_page_selected page=archived_conversations"}},
      {"a change made elsewhere", SettingsPage::general,
       [](auto&, auto& shellState) { shellState.select(SettingsPage::account); }, {"settings_page_viewed page=account"}},
      {"the selection emptied", SettingsPage::general, [](auto&, auto& shellState) { shellState.select(std::nullopt); }, {}},
      {"the application active again", SettingsPage::general,
       [](auto& navigation, auto&) { navigation.sceneBecameActive(); }, {"permissions", "launchAtLogin"}},
  };
  for (const auto& step : steps) {
    state.select(step.initial);
    log.clear();
    SettingsRootNavigation navigation(dependencies());
    step.act(navigation, state);
    EXPECT_EQ(log, step.expected) << step.name;
  }
}

TEST_F(SettingsRootNavigationTest, TheSkillsPageRefreshesTheExtensionsWhileTheRuntimeIsReady) {
  struct Step {
    const char* name;
    bool readyAtOpening;
    SettingsPage initial;
    std::function<void(SettingsRootNavigation&)> act;
    std::vector<std::string> expected;
  };
  const std::vector<Step> steps{
      {"opened on skills, ready", true, SettingsPage::skillsAndMcp, [](auto& navigation) { navigation.appeared(); },
       {"refresh started"}},
      {"opened on skills, starting", false, SettingsPage::skillsAndMcp, [](auto& navigation) { navigation.appeared(); }, {}},
      {"ready while shown", false, SettingsPage::skillsAndMcp,
       [](auto& navigation) {
         navigation.appeared();
         navigation.launchStateChanged(true);
       },
       {"refresh started"}},
      {"a restart while shown", true, SettingsPage::skillsAndMcp,
       [](auto& navigation) {
         navigation.appeared();
         navigation.launchStateChanged(false);
         navigation.launchStateChanged(true);
       },
       {"refresh started", "refresh cancelled", "refresh started"}},
      {"leaving the page", true, SettingsPage::skillsAndMcp,
       [](auto& navigation) {
         navigation.appeared();
         navigation.sidebarClicked(SettingsPage::general);
       },
       {"refresh started", "refresh cancelled"}},
      {"coming to the page", true, SettingsPage::general,
       [](auto& navigation) {
         navigation.appeared();
         navigation.sidebarClicked(SettingsPage::skillsAndMcp);
       },
       {"refresh started"}},
      {"another page, ready", true, SettingsPage::personalization,
       [](auto& navigation) {
         navigation.appeared();
         navigation.launchStateChanged(true);
       },
       {}},
  };
  for (const auto& step : steps) {
    state.select(step.initial);
    runtimeReady = step.readyAtOpening;
    {
      SettingsRootNavigation navigation(dependencies());
      step.act(navigation);
      std::erase_if(log, [](const std::string& line) { return !line.starts_with("refresh"); });
      EXPECT_EQ(log, step.expected) << step.name;
    }
    log.clear();
  }
}

TEST_F(SettingsRootNavigationTest, TheShellsStateStartsOnGeneralWithoutARequestAndOutlivesTheRoot) {
  EXPECT_EQ(state.selection(), SettingsPage::general);
  EXPECT_FALSE(state.shortcutNavigationRequest());
  {
    SettingsRootNavigation navigation(dependencies());
    navigation.sidebarClicked(SettingsPage::vodidud);
  }
  log.clear();
  state.select(SettingsPage::general);
  EXPECT_TRUE(log.empty()) << "a closed window logs nothing";
  SettingsRootNavigation reopened(dependencies());
  EXPECT_EQ(reopened.selection(), SettingsPage::general);
}

TEST_F(SettingsRootNavigationTest, TheSidebarFollowsTheAccountAccessAtEachReading) {
  SettingsRootNavigation navigation(dependencies());
  EXPECT_EQ(navigation.sidebarPages().front(), SettingsPage::account);
  accountAvailable = false;
  EXPECT_EQ(navigation.sidebarPages().size(), 5u);
  EXPECT_EQ(navigation.sidebarPages().front(), SettingsPage::general);
}

TEST_F(SettingsRootNavigationTest, EachShortcutRequestIsNewAndTheRootLeavesItAlone) {
  const auto first = SettingsGlobalShortcutNavigationRequest::fresh();
  const auto second = SettingsGlobalShortcutNavigationRequest::fresh();
  EXPECT_NE(first, second);
  state.setShortcutNavigationRequest(first);
  SettingsRootNavigation navigation(dependencies());
  navigation.sidebarClicked(SettingsPage::general);
  navigation.appeared();
  EXPECT_EQ(state.shortcutNavigationRequest(), first);
}

}  // namespace
}  // namespace wayfern
