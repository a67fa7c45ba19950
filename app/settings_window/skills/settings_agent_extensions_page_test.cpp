// The skills and MCP servers page over the real extension settings handle, whose runtime is the stand-in
// as the bus's child over real pipes: the first load, the three failure places, the skill toggle and
// their analytics.
#include "app/settings_window/skills/settings_agent_extensions_page.hpp"

#include <gtest/gtest.h>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/settings_window/skills/testing/skills_page_scenario.hpp"

namespace wayfern {
namespace {

using SkillsBody = SettingsSkillsContent::Body;
using testing::skillRecord;
using testing::skillsListAnswer;
using ExtensionsPhase = AgentExtensionSettingsPhase::Case;
using ExtensionsPageEvent = std::pair<std::string, std::map<std::string, std::string>>;

class SettingsAgentExtensionsPageTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  // The stand-in's cue: a "model/list" on a channel of the test's own, which the rules answer by
  // releasing what they hold.
  void cue() {
    const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
    ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::modelList, json("{}"), channel->id(), std::nullopt,
                                           deadlineIn(std::chrono::seconds(30)), std::nullopt)));
  }
  ~SettingsAgentExtensionsPageTest() override { page_.reset(); }

  void makePage(AgentRuntimeLaunchState launchState) {
    page_ = std::make_shared<SettingsAgentExtensionsPage>(SettingsAgentExtensionsPage::Dependencies{
        .handle = handle_, .mainExecutor = main_.get_executor(), .launchState = std::move(launchState)});
  }
  std::string skillPath(std::string_view name) const { return (home() / "skills" / std::string(name) / "SKILL.md").string(); }
  // The events the page logs, with their text parameters apart from the pipeline's stamps.
  std::vector<ExtensionsPageEvent> events() const {
    std::vector<ExtensionsPageEvent> found;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      if (event.name != "skill_enabled_toggled" && event.name != "extensions_refresh_clicked") continue;
      std::map<std::string, std::string> parameters;
      for (const auto& [key, value] : event.parameters) {
        if (const auto* text = value.ifString(); text && key != "service_environment") parameters[key] = *text;
      }
      found.emplace_back(event.name, std::move(parameters));
    }
    return found;
  }
  bool handleIdle() const {
    return handle_->phase().kind != ExtensionsPhase::loading && !handle_->skillsLoading() && handle_->pendingSkillPaths().empty();
  }

  testing::ScopedRecordingClient analytics_;
  std::shared_ptr<SettingsAgentExtensionsPage> page_;
};

TEST_F(SettingsAgentExtensionsPageTest, TheFirstShowingLoadsOnceAndListsTheSkillsWithTheirScopeTexts) {
  startWith(R"({"extensions": {"skills": [)" + skillRecord(skillPath("alpha"), "alpha", "user", true, "Writes letters") + "," +
            skillRecord(skillPath("beta"), "beta", "repo", false) + "," + skillRecord(skillPath("gamma"), "gamma", "admin", true) +
            "," + skillRecord(skillPath("delta"), "delta", "galaxy-wide", true) + "]}}");
  makePage(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  EXPECT_EQ(page_->content().skills.body, SkillsBody::empty) << "never loaded";
  int notified = 0;
  page_->addObserver([&] { ++notified; });

  runOnMain(page_->shown());
  EXPECT_GT(notified, 0);
  const auto content = page_->content();
  EXPECT_FALSE(content.showsPageFailure);
  EXPECT_FALSE(content.showsOperationFailure);
  ASSERT_EQ(content.skills.body, SkillsBody::rows);
  std::vector<std::pair<std::string, std::string_view>> shown;
  for (const auto& row : content.skills.rows) shown.emplace_back(row.skill.name, row.scopeText.key);
  // The handle's order, whatever it is; each row's scope text by its scope.
  std::map<std::string, std::string_view> scopes(shown.begin(), shown.end());
  EXPECT_EQ(scopes, (std::map<std::string, std::string_view>{{"alpha", "settings.extensions.skills.scope.user"},
                                                               {"beta", "settings.extensions.skills.scope.repository"},
                                                               {"gamma", "settings.extensions.skills.scope.administrator"},
                                                               {"delta", "settings.extensions.skills.scope.unknown"}}));
  for (std::size_t index = 0; index < shown.size(); ++index) EXPECT_EQ(shown[index].first, handle_->skills()[index].name);
  EXPECT_EQ(receivedParams("skills/list").size(), 1u);
  EXPECT_EQ(*receivedParams("skills/list")[0].find("forceReload"), VadedJSONValue(false));

  // Shown again once loaded, the page starts nothing of its own.
  runOnMain(page_->shown());
  EXPECT_EQ(receivedParams("skills/list").size(), 1u);
  EXPECT_TRUE(events().empty());
}

TEST_F(SettingsAgentExtensionsPageTest, SwitchingASkillOffLogsItShowsItPendingAndTheRuntimeReceivesTheWrite) {
  startWith(R"({"extensions": {"skills": [)" + skillRecord(skillPath("alpha"), "alpha", "user", true) + "]}}");
  makePage(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  runOnMain(page_->shown());
  const auto shownSkill = page_->content().skills.rows.at(0).skill;
  std::vector<SettingsSkillRow> whilePending;
  page_->addObserver([&] {
    const auto row = page_->content().skills.rows.at(0);
    if (row.isPending) whilePending.push_back(row);
  });

  page_->setSkillEnabled(shownSkill, false);
  EXPECT_EQ(events(), (std::vector<ExtensionsPageEvent>{{"skill_enabled_toggled", {{"enabled", "false"}, {"surface", "settings"}}}}));
  ASSERT_TRUE(runUntil([&] { return handleIdle() && receivedParams("skills/list").size() == 2; }));
  ASSERT_FALSE(whilePending.empty());
  EXPECT_TRUE(whilePending.front().skill.enabled) << "the row shows what the handle holds, not the switch";
  EXPECT_EQ(receivedParams("skills/config/write"),
            std::vector{VadedJSONValue(VadedJSONObject{{"path", skillPath("alpha")}, {"name", nullptr}, {"enabled", false}})});
  EXPECT_EQ(*receivedParams("skills/list")[1].find("forceReload"), VadedJSONValue(true));
  const auto row = page_->content().skills.rows.at(0);
  EXPECT_FALSE(row.isPending);
  EXPECT_FALSE(row.skill.enabled);
  EXPECT_FALSE(page_->content().showsOperationFailure);
}

TEST_F(SettingsAgentExtensionsPageTest, ARefusedChangeShowsTheOperationFailureUntilTheNextRefreshWhichForcesAReload) {
  startWith(R"({"extensions": {"skills": [)" + skillRecord(skillPath("alpha"), "alpha", "user", true) + "]}}");
  makePage(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  runOnMain(page_->shown());
  auto gone = page_->content().skills.rows.at(0).skill;
  gone.path = skillPath("removed");

  page_->setSkillEnabled(gone, true);
  ASSERT_TRUE(runUntil([&] { return page_->content().showsOperationFailure; }));
  EXPECT_EQ(handle_->operationFailure(), AgentExtensionSettingsFailure::selectionStale());
  EXPECT_FALSE(page_->content().showsPageFailure);

  page_->refresh();
  ASSERT_TRUE(runUntil([&] { return receivedParams("skills/list").size() == 2 && handleIdle(); }));
  EXPECT_FALSE(page_->content().showsOperationFailure);
  EXPECT_EQ(*receivedParams("skills/list")[1].find("forceReload"), VadedJSONValue(true));
  EXPECT_EQ(events(), (std::vector<ExtensionsPageEvent>{{"skill_enabled_toggled", {{"enabled", "true"}, {"surface", "settings"}}},
                                              {"extensions_refresh_clicked", {{"surface", "settings"}}}}));
}

TEST_F(SettingsAgentExtensionsPageTest, AFailedSkillsReadShowsTheFailureRowAboveTheRowsStillHeldUntilARereadSucceeds) {
  // The first read is answered on the cue, the next one fails, the third waits for the cue again.
  const std::string alpha = skillRecord(skillPath("alpha"), "alpha", "user", true);
  startWith(R"({"extensions": {"skills": [)" + alpha + R"(]}, "rules": [
    {"on": "request", "method": "skills/list", "times": 1, "do": [{"op": "hold", "label": "first"}]},
    {"on": "request", "method": "skills/list", "times": 1, "do": [{"op": "respond", "error": {"code": -32600, "message": "no"}}]},
    {"on": "request", "method": "skills/list", "times": 1, "do": [{"op": "hold", "label": "third"}]},
    {"on": "request", "method": "model/list", "do": [{"op": "respond"},
      {"op": "release", "label": "first", "result": )" + skillsListAnswer(home(), alpha) + R"(},
      {"op": "release", "label": "third", "result": )" + skillsListAnswer(home(), alpha) + "}]}]}");
  makePage(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  auto shown = begin(page_->shown());
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"skills/list")") == 1; }));
  cue();
  finish(shown);
  ASSERT_EQ(page_->content().skills.rows.size(), 1u);

  page_->refreshSkills();
  ASSERT_TRUE(runUntil([&] { return page_->content().skills.showsFailureRow && !handle_->skillsLoading(); }));
  auto skills = page_->content().skills;
  EXPECT_EQ(skills.body, SkillsBody::rows);
  ASSERT_EQ(skills.rows.size(), 1u) << "the skills last read stay";
  EXPECT_TRUE(skills.refreshEnabled);

  page_->refreshSkills();
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"skills/list")") == 3; }));
  EXPECT_FALSE(page_->content().skills.refreshEnabled) << "while the skills are read";
  EXPECT_TRUE(page_->content().skills.showsFailureRow);
  cue();
  ASSERT_TRUE(runUntil([&] { return !page_->content().skills.showsFailureRow && !handle_->skillsLoading(); }));
  EXPECT_EQ(page_->content().skills.rows.size(), 1u);
  EXPECT_TRUE(events().empty()) << "the skills refresh is not logged";
}

TEST_F(SettingsAgentExtensionsPageTest, AnEmptyListShowsTheEmptyLabelAndWhileItIsReadTheLoadingIndicator) {
  startWith(R"({"extensions": {}, "rules": [
    {"on": "request", "method": "skills/list", "times": 1, "do": [{"op": "hold", "label": "read"}]},
    {"on": "request", "method": "model/list", "do": [{"op": "respond"}, {"op": "release", "label": "read", "result": )" +
            skillsListAnswer(home(), "") + "}]}]}");
  makePage(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  auto shown = begin(page_->shown());
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"skills/list")") == 1; }));
  EXPECT_EQ(page_->content().skills.body, SkillsBody::loading);
  cue();
  finish(shown);
  EXPECT_EQ(page_->content().skills,
            (SettingsSkillsContent{.showsFailureRow = false, .refreshEnabled = true, .body = SkillsBody::empty, .rows = {}}));
}

TEST_F(SettingsAgentExtensionsPageTest, AFailedFullRefreshShowsThePageFailureCardOnlyWhileTheRuntimeIsReady) {
  compose("{}");
  handle_ = makeHandle(AgentRuntimeService(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()), home());
  makePage(AgentRuntimeLaunchState::notStarted());
  runOnMain(page_->shown());
  ASSERT_EQ(handle_->phase().kind, ExtensionsPhase::failed);
  EXPECT_FALSE(page_->content().showsPageFailure) << "the runtime's banner speaks for it";
  EXPECT_EQ(page_->content().skills.body, SkillsBody::empty) << "as the skills members say";

  int notified = 0;
  page_->addObserver([&] { ++notified; });
  page_->setAgentRuntimeLaunchState(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(page_->content().showsPageFailure);

  // Its refresh button: logged once; the card goes while the pass runs and is back once it failed again.
  bool sawLoadingWithoutCard = false;
  page_->addObserver([&] {
    sawLoadingWithoutCard = sawLoadingWithoutCard || (handle_->phase().kind == ExtensionsPhase::loading && !page_->content().showsPageFailure);
  });
  const auto passes = handle_->refreshPassCount();
  page_->refresh();
  ASSERT_TRUE(runUntil([&] { return handle_->refreshPassCount() == passes + 1 && handle_->phase().kind == ExtensionsPhase::failed; }));
  EXPECT_TRUE(sawLoadingWithoutCard);
  EXPECT_TRUE(page_->content().showsPageFailure);
  EXPECT_EQ(events(), (std::vector<ExtensionsPageEvent>{{"extensions_refresh_clicked", {{"surface", "settings"}}}}));
}

TEST_F(SettingsAgentExtensionsPageTest, APageThatGoesDuringItsFirstLoadLeavesTheHandleAbleToRefresh) {
  startWith(R"({"extensions": {"skills": [)" + skillRecord(skillPath("alpha"), "alpha", "user", true) + R"(]}, "rules": [
    {"on": "request", "method": "skills/list", "times": 1, "do": [{"op": "hold", "label": "read"}]}]})");
  makePage(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  auto shown = page_->startShown();
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"skills/list")") == 1; }));
  shown.reset();
  page_.reset();
  ASSERT_TRUE(runUntil([&] { return handle_->phase().kind != ExtensionsPhase::loading; }));

  runOnMain(handle_->refresh(false));
  EXPECT_EQ(handle_->phase().kind, ExtensionsPhase::ready);
  ASSERT_EQ(handle_->skills().size(), 1u);
  EXPECT_EQ(handle_->skills()[0].name, "alpha");
}

}  // namespace
}  // namespace wayfern
