// The memory page against the real memory settings handle, the real bus and the stand-in runtime over
// real pipes: what each load phase shows, the reloads when the runtime becomes ready and on returning
// to the application, the two switches with what they write, the pending state, the reset behind its
// confirmation, and every outcome event.
#include "app/settings_window/memory/settings_memory_page.hpp"

#include <gtest/gtest.h>

#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "app/agent_runtime/bus/testing/main_context_bus_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/settings_window/memory/settings_memory_failure_text.hpp"
#include "app/settings_window/memory/testing/settings_memory_test_page.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern::testing {
namespace {

using foundation::testing::kWaitLimit;
using Section = SettingsMemoryContent::Section;
using ResetResult = SettingsMemoryContent::ResetResult;
using MemoryEvent = std::pair<std::string, std::map<std::string, std::string>>;

class SettingsMemoryPageTest : public MainContextBusFixture {
 protected:
  void composeWith(std::string_view scenario) {
    compose(scenario);
    makePage(AgentRuntimeLaunchState::starting());
  }
  void makePage(AgentRuntimeLaunchState launchState) {
    auto made = settingsMemoryTestPage(main_.get_executor(), bus_, home(), clock_, blocking_, std::move(launchState), opened_);
    handle_ = std::move(made.handle);
    page_ = std::move(made.page);
  }
  // Composes, starts the runtime and shows the page with its settings read: one configuration read.
  void showReady(std::string_view scenario) {
    compose(scenario);
    identity_ = start();
    makePage(AgentRuntimeLaunchState::ready(*identity_));
    runShown();
    ASSERT_EQ(page_->content().section, Section::settings);
  }
  void runShown() {
    auto shown = boost::asio::co_spawn(main_, page_->shown(), boost::asio::use_future);
    runUntil([&] { return shown.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    shown.get();
  }

  void runUntil(const std::function<bool()>& condition) {
    ASSERT_TRUE(foundation::testing::runIoContextUntil(main_, condition, kWaitLimit))
        << "the page's task did not end";
  }
  // The page's outcome events ("memory_setting_save_*", "memory_reset_*" but the clicks) seen so far.
  std::size_t outcomes() const {
    std::size_t count = 0;
    for (const auto& [name, parameters] : events()) {
      count += name.starts_with("memory_setting_save_") || name == "memory_reset_succeeded" ||
                       name == "memory_reset_failed" || name == "memory_reset_outcome_unknown"
                   ? 1
                   : 0;
    }
    return count;
  }
  void untilNextOutcome(const std::function<void()>& action) {
    const auto before = outcomes();
    action();
    runUntil([&] { return outcomes() > before; });
  }
  int configReads() const {
    int reads = 0;
    for (const auto& method : standInRequestMethods()) reads += method == "config/read" ? 1 : 0;
    return reads;
  }
  // The events starting with "memory_", with their text parameters apart from the pipeline's stamps.
  std::vector<MemoryEvent> events() const {
    std::vector<MemoryEvent> found;
    for (const auto& event : analytics_->callsOf<LoggedEvent>()) {
      if (!event.name.starts_with("memory_")) continue;
      std::map<std::string, std::string> parameters;
      for (const auto& [key, value] : event.parameters) {
        if (const auto* text = value.ifString(); text && key != "service_environment") parameters[key] = *text;
      }
      found.emplace_back(event.name, std::move(parameters));
    }
    return found;
  }
  // Has the stand-in answer a held request: a request of another client that a rule makes release it.
  void releaseHeld() {
    const auto other = openChannel(AgentRuntimeDeliveryScope::runtime());
    (void)await(bus_->executeCommand(AgentRuntimeMethod::memoryReset, VadedJSONObject{}, other->id(), std::nullopt,
                                     deadlineIn(30s), std::nullopt));
  }

  ScopedRecordingClient analytics_;
  std::optional<VadedAppServerProcessIdentity> identity_;
  std::shared_ptr<AgentMemorySettingsHandle> handle_;
  std::shared_ptr<SettingsMemoryPage> page_;
  std::vector<std::string> opened_;
};

TEST_F(SettingsMemoryPageTest, AFirstLoadBeforeTheRuntimeRunsShowsNothingAndLoadsOnceTheRuntimeIsReady) {
  composeWith(R"({"configuration": {}})");
  EXPECT_EQ(page_->content().section, Section::loading);
  runShown();  // the bus has not started: the read fails
  EXPECT_EQ(handle_->phase().kind, AgentMemorySettingsPhase::Kind::failed);
  EXPECT_EQ(page_->content().section, Section::nothing);
  // A runtime reported ready whose bus still fails the read: the failure shows, with its refresh.
  page_->setAgentRuntimeLaunchState(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  EXPECT_EQ(page_->content().section, Section::loadFailure);
  runUntil([&] { return handle_->phase().kind == AgentMemorySettingsPhase::Kind::failed && !handle_->pendingOperation(); });
  (void)foundation::testing::runIoContextUntil(main_, [] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(page_->content().section, Section::loadFailure) << "the refresh it started failed again";

  identity_ = start();
  page_->setAgentRuntimeLaunchState(AgentRuntimeLaunchState::ready(*identity_));
  runUntil([&] { return page_->content().section == Section::settings; });
  EXPECT_EQ(page_->content().settingsCard,
            (SettingsMemorySettingsCard{.isEnabled = true,
                                        .allowsExternalContext = true,
                                        .isCardEnabled = true,
                                        .controlsEnabled = true,
                                        .progressRow = std::nullopt}));
  // The same state again is no change and reads nothing.
  const int reads = configReads();
  page_->setAgentRuntimeLaunchState(AgentRuntimeLaunchState::ready(*identity_));
  EXPECT_EQ(configReads(), reads);
}

TEST_F(SettingsMemoryPageTest, AnInitialLaunchStateLearntLateIsShownWithoutAReload) {
  composeWith(R"({"configuration": {}})");
  runShown();  // the bus has not started: the read fails
  ASSERT_EQ(page_->content().section, Section::nothing);
  int loads = 0;
  const auto watch = handle_->addObserver([&] { loads += handle_->phase().kind == AgentMemorySettingsPhase::Kind::loading; });
  page_->adoptInitialLaunchState(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  EXPECT_EQ(page_->content().section, Section::loadFailure) << "a ready runtime's failed read shows";
  (void)foundation::testing::runIoContextUntil(main_, [] { return false; }, std::chrono::milliseconds(100));
  handle_->removeObserver(watch);
  EXPECT_EQ(loads, 0) << "no reload started";
}

TEST_F(SettingsMemoryPageTest, TheSwitchesWriteTheirKeysAndLogTheirOutcomes) {
  showReady(R"({"configuration": {}})");
  untilNextOutcome([&] { page_->setAllowsExternalContext(false); });
  EXPECT_TRUE(standInReceived(R"({"keyPath":"memories.disable_on_external_context","mergeStrategy":"replace","value":true})"));
  EXPECT_FALSE(page_->content().settingsCard->allowsExternalContext);
  untilNextOutcome([&] { page_->setAllowsExternalContext(true); });
  EXPECT_TRUE(standInReceived(R"({"keyPath":"memories.disable_on_external_context","mergeStrategy":"replace","value":false})"));
  untilNextOutcome([&] { page_->setMemoriesEnabled(false); });
  EXPECT_TRUE(standInReceived(R"({"keyPath":"features.memories","mergeStrategy":"replace","value":false})"));
  EXPECT_FALSE(page_->content().settingsCard->isEnabled);

  const std::map<std::string, std::string> externalOff{
      {"setting", "external_context"}, {"enabled", "false"}, {"surface", "settings"}};
  const std::map<std::string, std::string> externalOn{
      {"setting", "external_context"}, {"enabled", "true"}, {"surface", "settings"}};
  const std::map<std::string, std::string> memoriesOff{
      {"setting", "memory_enabled"}, {"enabled", "false"}, {"surface", "settings"}};
  EXPECT_EQ(events(), (std::vector<MemoryEvent>{{"memory_setting_toggled", externalOff},
                                                {"memory_setting_save_succeeded", externalOff},
                                                {"memory_setting_toggled", externalOn},
                                                {"memory_setting_save_succeeded", externalOn},
                                                {"memory_setting_toggled", memoriesOff},
                                                {"memory_setting_save_succeeded", memoriesOff}}));
}

TEST_F(SettingsMemoryPageTest, APendingChangeShowsItsProgressAndDisablesEveryControl) {
  showReady(R"({"configuration": {}, "rules": [
    {"on": "request", "method": "config/batchWrite", "times": 1, "do": [{"op": "hold", "label": "write"}]},
    {"on": "request", "method": "memory/reset", "do": [{"op": "release", "label": "write"}]}]})");
  page_->setMemoriesEnabled(false);
  runUntil([&] { return standInReceivedCount(R"("method":"config/batchWrite")") == 1; });
  EXPECT_EQ(page_->content().settingsCard,
            (SettingsMemorySettingsCard{.isEnabled = true,
                                        .allowsExternalContext = true,
                                        .isCardEnabled = true,
                                        .controlsEnabled = false,
                                        .progressRow = AgentMemorySettingsOperation::enabled}))
      << "the switch keeps the snapshot's value until the handle publishes another";

  // The held write is answered with no write status: a known failure, shown with its refresh button.
  untilNextOutcome([&] { releaseHeld(); });
  runUntil([&] { return !handle_->pendingOperation(); });
  ASSERT_TRUE(page_->content().updateFailureCard.has_value());
  EXPECT_EQ(page_->content().updateFailureCard->textKey, "settings.memory.updateFailed");
  EXPECT_TRUE(page_->content().updateFailureCard->refreshEnabled);
  EXPECT_EQ(events().back(),
            (MemoryEvent{"memory_setting_save_failed",
                         {{"setting", "memory_enabled"},
                          {"enabled", "false"},
                          {"surface", "settings"},
                          {"failure_category", "settings"},
                          {"failure_code", R"(Wayfern.AgentMemorySettingsFailure.responseInvalid("ConfigWrite"))"}}}));

  // A refresh clears the card as soon as it starts.
  page_->refresh();
  runUntil([&] { return !page_->content().updateFailureCard.has_value(); });
  EXPECT_EQ(events().back().first, "memory_refresh_clicked");
}

TEST_F(SettingsMemoryPageTest, AChangeWhoseAnswerIsLostHasAnUnknownOutcome) {
  showReady(R"({"configuration": {}, "rules": [
    {"on": "request", "method": "config/batchWrite", "times": 1, "do": [{"op": "drop"}]}]})");
  page_->setAllowsExternalContext(false);
  runUntil([&] { return standInReceivedCount(R"("method":"config/batchWrite")") == 1; });
  awaitSleepersDueWithin(1, 31s);
  clock_.advance(31s);
  runUntil([&] { return outcomes() == 1; });
  runUntil([&] { return !handle_->pendingOperation(); });
  ASSERT_TRUE(page_->content().updateFailureCard.has_value());
  EXPECT_EQ(page_->content().updateFailureCard->textKey, "settings.memory.outcomeUnknown");
  const auto [name, parameters] = events().back();
  EXPECT_EQ(name, "memory_setting_save_outcome_unknown");
  EXPECT_TRUE(parameters.at("failure_code").starts_with("Wayfern.AgentMemorySettingsFailure.runtime(Wayfern.AgentRuntimeBusFailure."))
      << parameters.at("failure_code");
  EXPECT_TRUE(parameters.contains("failure_category"));
}

TEST_F(SettingsMemoryPageTest, ResetRunsOnlyAfterConfirmationAndLogsThisAttemptsOutcome) {
  showReady(R"({"configuration": {}, "rules": [
    {"on": "request", "method": "memory/reset", "times": 1, "do": [{"op": "respond", "result": {"ok": true}}]},
    {"on": "request", "method": "memory/reset", "times": 1, "do": [{"op": "stderr", "text": "default answer"}]},
    {"on": "request", "method": "memory/reset", "times": 1, "do": [{"op": "respond", "result": {"ok": true}}]}]})");
  page_->requestReset();
  EXPECT_TRUE(page_->showsResetConfirmation());
  page_->cancelReset();
  EXPECT_FALSE(page_->showsResetConfirmation());
  EXPECT_EQ(standInReceivedCount(R"("method":"memory/reset")"), 0);
  EXPECT_EQ(events(), (std::vector<MemoryEvent>{{"memory_reset_clicked", {{"surface", "settings"}}},
                                                {"memory_reset_cancelled", {{"surface", "settings"}}}}));

  // An answer of another shape: a failed reset that may have taken effect.
  untilNextOutcome([&] { page_->confirmReset(); });
  EXPECT_FALSE(page_->showsResetConfirmation());
  EXPECT_EQ(page_->content().resetResult, ResetResult::failed);
  EXPECT_EQ(page_->content().resetResultKey, "settings.memory.reset.unknown");
  EXPECT_EQ(events().back(),
            (MemoryEvent{"memory_reset_outcome_unknown",
                         {{"surface", "settings"},
                          {"failure_category", "settings"},
                          {"failure_code", R"(Wayfern.AgentMemorySettingsFailure.responseInvalid("Reset"))"}}}));

  untilNextOutcome([&] { page_->confirmReset(); });
  EXPECT_EQ(events().back(), (MemoryEvent{"memory_reset_succeeded", {{"surface", "settings"}}}));
  EXPECT_EQ(page_->content().resetResult, ResetResult::succeeded);
  EXPECT_EQ(page_->content().resetResultKey, "settings.memory.reset.succeeded");

  // A failure after a success: only the failure's card shows.
  untilNextOutcome([&] { page_->confirmReset(); });
  ASSERT_TRUE(handle_->didResetMemories());
  EXPECT_EQ(page_->content().resetResult, ResetResult::failed);
  EXPECT_EQ(page_->content().resetResultKey, "settings.memory.reset.unknown");
  EXPECT_EQ(events().back().first, "memory_reset_outcome_unknown");
}

TEST_F(SettingsMemoryPageTest, AResetRefusedAfterAnEarlierSuccessIsLoggedAsFailed) {
  showReady(R"({"configuration": {}, "rules": [
    {"on": "request", "method": "config/batchWrite", "times": 1, "do": [{"op": "hold", "label": "write"}]},
    {"on": "request", "method": "config/read", "do": [{"op": "release", "label": "write"}]}]})");
  untilNextOutcome([&] { page_->confirmReset(); });
  ASSERT_TRUE(handle_->didResetMemories());
  EXPECT_EQ(events().back().first, "memory_reset_succeeded");

  // A change runs while the confirmation is open: the handle refuses the reset.
  page_->setMemoriesEnabled(false);
  runUntil([&] { return standInReceivedCount(R"("method":"config/batchWrite")") == 1; });
  untilNextOutcome([&] { page_->confirmReset(); });
  EXPECT_EQ(events().back(),
            (MemoryEvent{"memory_reset_failed",
                         {{"surface", "settings"},
                          {"failure_category", "settings"},
                          {"failure_code", "Wayfern.AgentMemorySettingsFailure.mutationUnavailable"}}}));
  const auto content = page_->content();
  ASSERT_TRUE(content.updateFailureCard.has_value());
  EXPECT_EQ(content.updateFailureCard->textKey, "settings.memory.updateFailed");
  EXPECT_FALSE(content.updateFailureCard->refreshEnabled) << "disabled while the change runs";
  EXPECT_EQ(content.resetResult, ResetResult::succeeded) << "the earlier reset's card stays";

  // Another client's read has the held write answered.
  const auto other = openChannel(AgentRuntimeDeliveryScope::runtime());
  (void)await(bus_->executeCommand(AgentRuntimeMethod::configRead, VadedJSONObject{}, other->id(), std::nullopt,
                                   deadlineIn(30s), std::nullopt));
  runUntil([&] { return !handle_->pendingOperation(); });
}

TEST_F(SettingsMemoryPageTest, ReturningToTheApplicationRereadsTheInstructionsWithoutDiscardingEdits) {
  showReady(R"({"configuration": {}})");
  const auto instructionsFile = home() / "AGENTS.md";
  writeTestFile(instructionsFile, "From elsewhere.");
  const int reads = configReads();
  page_->applicationBecameActive();
  runUntil([&] { return configReads() == reads + 1 && handle_->phase().kind == AgentMemorySettingsPhase::Kind::ready; });
  EXPECT_EQ(handle_->instructions().draft(), "From elsewhere.");

  page_->instructions()->setDraft("Mine.");
  writeTestFile(instructionsFile, "Changed again.");
  page_->applicationBecameActive();
  runUntil([&] { return configReads() == reads + 2 && handle_->phase().kind == AgentMemorySettingsPhase::Kind::ready; });
  EXPECT_EQ(handle_->instructions().draft(), "Mine.");
  EXPECT_EQ(handle_->instructions().failure(), AgentPersonalizationFailure::conflict);
}

TEST_F(SettingsMemoryPageTest, TheHelpLinksOpenTheirPages) {
  composeWith(R"({"configuration": {}})");
  page_->openHelp();
  page_->instructions()->openHelp();
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://docs.test/docs/customization/memories",
                                               "https://runtime.test/vaded/guides/agents-md/"}));
  EXPECT_EQ(events(), (std::vector<MemoryEvent>{{"memory_help_clicked", {{"surface", "settings"}}}}));
}

TEST(SettingsMemoryFailureTextTest, CarriesTheCaseAndItsValues) {
  const std::vector<std::pair<AgentMemorySettingsFailure, std::string>> texts{
      {AgentMemorySettingsFailure::mutationUnavailable(), "Wayfern.AgentMemorySettingsFailure.mutationUnavailable"},
      {AgentMemorySettingsFailure::responseInvalid("Reset"),
       R"(Wayfern.AgentMemorySettingsFailure.responseInvalid("Reset"))"},
      {AgentMemorySettingsFailure::runtimeUnavailable(
           AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()),
       "Wayfern.AgentMemorySettingsFailure.runtimeUnavailable(Wayfern.AgentRuntimeCompositionFailure."
       "corvaneAccountDependenciesUnavailable)"},
      {AgentMemorySettingsFailure::delivery(AgentRuntimeDeliveryChannelFailure::overflow()),
       "Wayfern.AgentMemorySettingsFailure.delivery(Wayfern.AgentRuntimeDeliveryChannelFailure.overflow)"}};
  for (const auto& [failure, text] : texts) EXPECT_EQ(settingsMemoryFailureText(failure), text);
}

}  // namespace
}  // namespace wayfern::testing
