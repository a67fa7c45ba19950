// The extension settings handle against the stand-in runtime through the real bus: refresh, the skill
// toggle, notification bursts, OAuth sign-in to its completion and a runtime restart during a refresh.
#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"

#include <gtest/gtest.h>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Phase = AgentExtensionSettingsPhase::Case;

class AgentExtensionSettingsHandleTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  std::vector<std::string> skillNames() const {
    std::vector<std::string> names;
    for (const auto& skill : handle_->skills()) names.push_back(skill.name);
    return names;
  }
  std::vector<std::string> serverNames() const {
    std::vector<std::string> names;
    for (const auto& server : handle_->mcpServers()) names.push_back(server.name);
    return names;
  }
  // Sends the stand-in's cue (a "model/list" its scenario answers with notifications) on a channel of
  // the test's own.
  void cue() {
    const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
    ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::modelList, json("{}"), channel->id(), std::nullopt,
                                           deadlineIn(30s), std::nullopt)));
  }
  // The rule that has the stand-in report the sign-in's end on the cue, as the runtime does once the
  // person has finished in the browser.
  static std::string completionCue(std::string_view params) {
    return R"("rules": [{"on": "request", "method": "model/list", "do": [{"op": "respond"},
      {"op": "notify", "method": "mcpServer/oauthLogin/completed", "params": )" + std::string(params) + "}]}]";
  }
  // Sleepers on the clock due within the debounce: a debounced refresh waiting (request deadlines are
  // seconds away).
  std::size_t debouncesScheduled() const {
    return clock_.pendingSleeperCountDueBy(clock_.now() + AgentExtensionSettingsHandle::kDebounce);
  }
  // Moves the clock past the debounce once it sleeps, and runs the pass it starts to its end.
  void fireDebounce(std::uint64_t passesBefore) {
    clock_.advance(AgentExtensionSettingsHandle::kDebounce);
    ASSERT_TRUE(runUntil([&] {
      return handle_->refreshPassCount() > passesBefore && handle_->phase().kind == Phase::ready &&
             !handle_->skillsLoading() && !handle_->mcpListLoading();
    }));
  }
};

TEST_F(AgentExtensionSettingsHandleTest, ARefreshReadsSkillsAndEveryPageOfTheMcpServers) {
  startWith(R"({"extensions": {"pageSize": 2, "skills": [)" + testing::skillEntry(home(), "beta") + "," +
            testing::skillEntry(home(), "Alpha", false) + "," + testing::skillEntry(home(), "plugin-creator", true, "system") +
            R"(], "mcpServers": [)" + testing::mcpServerEntry("zeta") + "," + testing::mcpServerEntry("Alpha") + "," +
            testing::mcpServerEntry("beta") + "," + testing::mcpServerEntry("gamma") + "," +
            testing::mcpServerEntry("delta") + "]}}");
  int notifications = 0;
  handle_->addObserver([&] { ++notifications; });
  runOnMain(handle_->refresh(false));

  EXPECT_EQ(handle_->phase().kind, Phase::ready);
  EXPECT_EQ(skillNames(), (std::vector<std::string>{"Alpha", "beta"})) << "hidden built-in skills are left out";
  EXPECT_EQ(serverNames(), (std::vector<std::string>{"Alpha", "beta", "delta", "gamma", "zeta"}));
  EXPECT_FALSE(handle_->skillsFailure());
  EXPECT_FALSE(handle_->mcpListFailure());
  EXPECT_EQ(receivedParams("skills/list"),
            std::vector{VadedJSONValue(VadedJSONObject{{"forceReload", false}, {"cwds", VadedJSONArray{home().string()}}})});
  EXPECT_EQ(receivedParams("mcpServerStatus/list"),
            (std::vector{json(R"({"detail": "full", "limit": 100, "cursor": null})"),
                         json(R"({"detail": "full", "limit": 100, "cursor": "2"})"),
                         json(R"({"detail": "full", "limit": 100, "cursor": "4"})")}));

  // The same lists again tell observers only of the phase and the failures, which notify on every write.
  const int afterFirst = notifications;
  runOnMain(handle_->refresh(true));
  EXPECT_EQ(notifications - afterFirst, 1 + 2 + 2 + 2 + 2) << "operationFailure, phase twice, two loading flags twice, two failures";
  EXPECT_TRUE(failures_->empty());
}

TEST_F(AgentExtensionSettingsHandleTest, ASkillToggleWritesItsPathThenAForcedPassFollows) {
  const auto path = (home() / "skills" / "x" / "SKILL.md").string();
  startWith(R"({"extensions": {"skills": [)" + testing::skillEntry(home(), "x") + R"(], "effectiveEnabled": {")" + path +
            R"(": false}}})");
  runOnMain(handle_->refresh(false));
  const auto skill = handle_->skills().at(0);

  bool pendingSeen = false;
  handle_->addObserver([&] { pendingSeen = pendingSeen || handle_->pendingSkillPaths().contains(path); });
  runOnMain(handle_->setSkill(skill, true));
  EXPECT_TRUE(pendingSeen);
  EXPECT_FALSE(handle_->operationFailure());
  EXPECT_FALSE(handle_->skills().at(0).enabled) << "the runtime's effective state wins";
  EXPECT_TRUE(handle_->pendingSkillPaths().empty());
  EXPECT_EQ(receivedParams("skills/config/write"),
            std::vector{VadedJSONValue(VadedJSONObject{{"path", path}, {"name", nullptr}, {"enabled", true}})});
  const auto lists = receivedParams("skills/list");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(*lists[1].find("forceReload"), VadedJSONValue(true));
  EXPECT_EQ(receivedParams("mcpServerStatus/list").size(), 2u);

  // A skill the handle does not list is refused without a request.
  auto unknown = skill;
  unknown.path = (home() / "skills" / "y" / "SKILL.md").string();
  runOnMain(handle_->setSkill(unknown, false));
  EXPECT_EQ(handle_->operationFailure(), AgentExtensionSettingsFailure::selectionStale());
  EXPECT_EQ(receivedParams("skills/config/write").size(), 1u);

  // The office tools' write must end in the requested state.
  EXPECT_EQ(runOnMain(handle_->writeSkillConfiguration(path, true)),
            std::unexpected(AgentExtensionSettingsFailure::responseInvalid("preserveOfficeSkillChoice")));
  EXPECT_TRUE(runOnMain(handle_->writeSkillConfiguration(path, false)));
}

TEST_F(AgentExtensionSettingsHandleTest, RefreshesAskedForDuringAPassCostOneFollowUpThatForcesWhenAnyAsked) {
  startWith(R"({"extensions": {}, "rules": [
    {"on": "request", "method": "skills/list", "times": 1, "do": [{"op": "hold", "label": "first"}]},
    {"on": "request", "method": "model/list", "do": [{"op": "respond"}, {"op": "release", "label": "first"}]}]})");
  auto first = begin(handle_->refresh(false));
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"skills/list")") == 1; }));
  for (const bool force : {false, true, false}) runOnMain(handle_->performRefresh(force));
  EXPECT_EQ(handle_->refreshPassCount(), 1u) << "each call returns at once";
  cue();
  finish(first);
  ASSERT_TRUE(runUntil([&] {
    return handle_->refreshPassCount() == 2 && handle_->phase().kind == Phase::ready && !handle_->skillsLoading();
  }));
  const auto lists = receivedParams("skills/list");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(*lists[1].find("forceReload"), VadedJSONValue(true));
}

TEST_F(AgentExtensionSettingsHandleTest, ANotificationStormCostsOneForcedPassAfterTheDebounce) {
  std::string storm;
  for (int index = 0; index < 1'000; ++index) {
    storm += R"(,{"op": "notify", "method": "mcpServer/startupStatus/updated", "params": {"name": "s)" +
             std::to_string(index % 500) + R"(", "status": ")" + (index < 500 ? "starting" : "ready") + R"("}})";
  }
  storm += R"(,{"op": "notify", "method": "skills/changed", "params": {}})";
  storm += R"(,{"op": "notify", "method": "account/updated", "params": {}})";
  startWith(R"({"extensions": {}, "rules": [{"on": "request", "method": "model/list", "do": [{"op": "respond"})" + storm +
            "]}]}");
  runOnMain(handle_->refresh(false));
  const auto passes = handle_->refreshPassCount();

  cue();
  ASSERT_TRUE(runUntil([&] {
    return handle_->mcpStartupStatuses().size() == 500 &&
           handle_->mcpStartupStatuses().at("s499").kind == AgentMcpStartupStatus::Kind::ready;
  }));
  main_.restart();
  main_.poll();
  EXPECT_EQ(handle_->refreshPassCount(), passes) << "nothing starts before the debounce ends";
  EXPECT_EQ(debouncesScheduled(), 1u);
  fireDebounce(passes);
  EXPECT_EQ(handle_->refreshPassCount(), passes + 1);
  const auto lists = receivedParams("skills/list");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(*lists[1].find("forceReload"), VadedJSONValue(true)) << "one notification of the burst asked for a reload";

  // A status equal to the stored one schedules nothing.
  handle_->handleDelivery(AgentRuntimeDelivery::notification("mcpServer/startupStatus/updated",
                                                             json(R"({"name": "s1", "status": "ready"})")));
  EXPECT_EQ(debouncesScheduled(), 0u);
}

TEST_F(AgentExtensionSettingsHandleTest, AnOAuthSignInOpensThePageAndEndsWithTheCompletion) {
  startWith(R"({"extensions": {"mcpServers": [)" + testing::mcpServerEntry("docs") + "]}, " +
            completionCue(R"({"name": "docs", "success": true})") + "}");
  runOnMain(handle_->refresh(false));
  const auto passes = handle_->refreshPassCount();

  runOnMain(handle_->authenticate(handle_->mcpServers().at(0)));
  EXPECT_EQ(handle_->awaitingOAuthServerNames(), std::set<std::string>{"docs"});
  cue();
  EXPECT_EQ(receivedParams("mcpServer/oauth/login"),
            std::vector{json(R"({"name": "docs", "clientRegistration": "auto", "timeoutSecs": 300})")});
  EXPECT_EQ(opener_->opened, (std::vector<std::pair<std::string, std::string>>{
                                 {"docs", "https://auth.example.test/authorize/docs"}}));
  EXPECT_TRUE(handle_->pendingOAuthServerNames().empty());
  ASSERT_TRUE(runUntil([&] { return handle_->oauthCompletions().contains("docs"); }));
  EXPECT_TRUE(handle_->awaitingOAuthServerNames().empty());
  EXPECT_TRUE(handle_->oauthCompletions().at("docs").success);
  fireDebounce(passes);
  EXPECT_FALSE(handle_->operationFailure());

  // A page the browser does not take leaves the server neither pending nor awaited.
  opener_->refuse = true;
  runOnMain(handle_->authenticate(handle_->mcpServers().at(0)));
  EXPECT_EQ(handle_->operationFailure(),
            AgentExtensionSettingsFailure::authorization(AgentOAuthAuthorizationOpenFailure::systemOpenRejected));
  EXPECT_TRUE(handle_->pendingOAuthServerNames().empty());
  EXPECT_TRUE(handle_->awaitingOAuthServerNames().empty());
  EXPECT_FALSE(handle_->oauthCompletions().contains("docs")) << "a new sign-in drops the stored outcome";
  EXPECT_EQ(*failures_, (std::vector<testing::ReportedOperationFailure>{
                            {"extension_settings", "authenticate(_:)", "mcpOAuthAuthorizationOpenRejected"}}));
}

TEST_F(AgentExtensionSettingsHandleTest, AFailedSignInCompletionIsShownAndStartsNoPass) {
  startWith(R"({"extensions": {"mcpServers": [)" + testing::mcpServerEntry("docs") + "]}, " +
            completionCue(R"({"name": "docs", "success": false, "error": "denied"})") + "}");
  runOnMain(handle_->refresh(false));
  const auto passes = handle_->refreshPassCount();
  runOnMain(handle_->authenticate(handle_->mcpServers().at(0)));
  cue();
  ASSERT_TRUE(runUntil([&] { return handle_->oauthCompletions().contains("docs"); }));
  EXPECT_EQ(handle_->oauthCompletions().at("docs"), (AgentMcpOAuthCompletion{false, "denied"}));
  EXPECT_EQ(handle_->operationFailure(), AgentExtensionSettingsFailure::oauthLoginFailed());
  EXPECT_TRUE(handle_->awaitingOAuthServerNames().empty());
  EXPECT_EQ(debouncesScheduled(), 0u);
  EXPECT_EQ(handle_->refreshPassCount(), passes);
}

TEST_F(AgentExtensionSettingsHandleTest, ARuntimeRestartDuringARefreshIsRecoveredOnANewChannel) {
  const std::string servers = R"("mcpServers": [)" + testing::mcpServerEntry("docs") + "]";
  startWith(R"({"extensions": {)" + servers +
            R"(}, "rules": [{"on": "request", "method": "mcpServerStatus/list", "do": [{"op": "hold"}]}]})");
  auto refreshing = begin(handle_->refresh(false));
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"mcpServerStatus/list")") == 1; }));

  // The shell restarts the runtime; the new one answers at once.
  testing::writeTestFile(standInFile("scenario.json"), R"({"extensions": {)" + servers + "}}");
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  finish(refreshing);
  EXPECT_EQ(handle_->phase().kind, Phase::ready);
  ASSERT_TRUE(handle_->mcpListFailure());
  EXPECT_EQ(handle_->mcpListFailure()->kind(), AgentExtensionSettingsFailure::Case::runtime);
  ASSERT_TRUE(runUntil([&] { return handle_->operationFailure().has_value(); }));
  EXPECT_EQ(handle_->operationFailure(),
            AgentExtensionSettingsFailure::delivery(AgentRuntimeDeliveryChannelFailure::runtimeStopped()));

  start();
  runOnMain(handle_->refresh(false));
  EXPECT_FALSE(handle_->operationFailure());
  EXPECT_FALSE(handle_->mcpListFailure());
  EXPECT_EQ(serverNames(), std::vector<std::string>{"docs"});
}

TEST_F(AgentExtensionSettingsHandleTest, WithoutARuntimeEveryPassFailsAndNothingIsSent) {
  compose("{}");
  handle_ = makeHandle(AgentRuntimeService(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()), home());
  for (int pass = 0; pass < 2; ++pass) {
    runOnMain(handle_->refresh(false));
    EXPECT_EQ(handle_->phase().kind, Phase::failed);
  }
  EXPECT_EQ(handle_->phase().failure->kind(), AgentExtensionSettingsFailure::Case::runtimeUnavailable);
  ASSERT_EQ(failures_->size(), 2u);
  EXPECT_EQ(failures_->at(0).operation, "performRefresh(forceReload:)");
  runOnMain(handle_->refreshSkills());
  EXPECT_EQ(handle_->skillsFailure()->kind(), AgentExtensionSettingsFailure::Case::runtimeUnavailable);
  EXPECT_EQ(failures_->size(), 2u) << "a partial re-read reports nothing";
  EXPECT_EQ(runOnMain(handle_->listSkills(true)).error().kind(), AgentExtensionSettingsFailure::Case::runtimeUnavailable);
}

}  // namespace
}  // namespace wayfern
