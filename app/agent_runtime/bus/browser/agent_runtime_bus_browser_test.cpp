#include <gtest/gtest.h>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/browser/agent_browser_turn_source_relay.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/agent_runtime/process/lifecycle/companion_preparation_diagnosis.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using BrowserResolution = AgentBrowserTurnSourceResolution;

AgentCompanionSubmissionSource companionSource() {
  return {CompanionActivationID{foundation::Uuid::random()}, WindowIdentity{42, 4242}, "Editor", "org.example.editor"};
}

class AgentRuntimeBusBrowserTest : public testing::RunningBusFixture {
 protected:
  BrowserResolution resolve(AgentBrowserTurnSourceResolving& resolver, const AgentRuntimeGeneration& generation,
                     std::string thread, std::string turn) {
    return await([](AgentBrowserTurnSourceResolving& inner, AgentRuntimeGeneration g, std::string th,
                    std::string tu) -> boost::asio::awaitable<BrowserResolution> {
      co_return co_await inner.resolveTurnSource(std::move(g), std::move(th), std::move(tu));
    }(resolver, generation, std::move(thread), std::move(turn)));
  }
};

TEST_F(AgentRuntimeBusBrowserTest, TheRelayAnswersOnlyWhileItsBusLives) {
  compose();
  const AgentRuntimeGeneration generation{foundation::Uuid::random()};
  AgentBrowserTurnSourceRelay relay;
  EXPECT_EQ(resolve(relay, generation, "thread-1", "turn-1"), BrowserResolution::unavailable("sourceResolverNotAttached"));
  relay.attach(bus_);
  EXPECT_EQ(resolve(relay, generation, "thread-1", "turn-1"), BrowserResolution::unavailable("runtimeGenerationMismatch"));
  bus_.reset();
  EXPECT_EQ(resolve(relay, generation, "thread-1", "turn-1"), BrowserResolution::unavailable("sourceResolverNotAttached"));
}

TEST_F(AgentRuntimeBusBrowserTest, TurnSourceQuestionsAreCheckedBeforeTheLedgerIsAsked) {
  compose();
  const AgentRuntimeGeneration running{start().instanceID};
  AgentBrowserTurnSourceRelay relay;
  relay.attach(bus_);
  struct Case {
    std::string name;
    AgentRuntimeGeneration generation;
    std::string thread;
    std::string turn;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"older generation", AgentRuntimeGeneration{foundation::Uuid::random()}, "thread-1", "turn-1",
       "runtimeGenerationMismatch"},
      // The launch is asked about before the texts are looked at.
      {"older generation, empty thread", AgentRuntimeGeneration{foundation::Uuid::random()}, "", "turn-1",
       "runtimeGenerationMismatch"},
      {"older generation, 257-byte turn", AgentRuntimeGeneration{foundation::Uuid::random()}, "thread-1",
       std::string(257, 't'), "runtimeGenerationMismatch"},
      {"empty thread", running, "", "turn-1", "invalidThreadOrTurnIdentity"},
      {"control character", running, "thread-1", "turn\x01", "invalidThreadOrTurnIdentity"},
      {"257-byte turn", running, "thread-1", std::string(257, 't'), "invalidThreadOrTurnIdentity"},
      {"no route", running, "thread-1", std::string(256, 't'), "turnNotActive"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(relay, c.generation, c.thread, c.turn), BrowserResolution::unavailable(c.reason)) << c.name;
  }
  // A route that holds no running turn.
  const auto thread = ThreadID::initValidatingAppServerValue("thread-1").value();
  ASSERT_TRUE(await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(thread))));
  EXPECT_EQ(resolve(relay, running, "thread-1", "turn-1"), BrowserResolution::unavailable("turnNotActive"));
  // A stopping bus no longer answers for its generation, whatever the texts.
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  EXPECT_EQ(resolve(relay, running, "thread-1", "turn-1"), BrowserResolution::unavailable("runtimeGenerationMismatch"));
  EXPECT_EQ(resolve(relay, running, "", "turn\x01"), BrowserResolution::unavailable("runtimeGenerationMismatch"));
}

TEST_F(AgentRuntimeBusBrowserTest, CompanionReadinessWaitsForTheRuntimeThenAsksItsProcess) {
  compose();
  // Down before anything started: the wait goes on until the start is through.
  auto waiting = launch(bus_->observeAppServerLifecycle(companionSource()));
  start();
  EXPECT_EQ(collect(waiting), companionPreparationDiagnosis("browserRuntimeNotPrepared"));
  // Ready at once.
  EXPECT_EQ(await(bus_->observeAppServerLifecycle(companionSource())),
            companionPreparationDiagnosis("browserRuntimeNotPrepared"));
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  EXPECT_EQ(await(bus_->observeAppServerLifecycle(companionSource())), companionPreparationDiagnosis("runtimeStopping"));
}

TEST_F(AgentRuntimeBusBrowserTest, CompanionReadinessReportsAFailedStartWithItsDescription) {
  compose(R"({"rules": [{"on": "request", "method": "initialize", "do": [
    {"op": "respond", "error": {"code": -32000, "message": "broken"}}]}]})");
  auto waiting = launch(bus_->observeAppServerLifecycle(companionSource()));
  const auto started = await(bus_->start([]() -> boost::asio::awaitable<void> { co_return; }));
  ASSERT_FALSE(started);
  EXPECT_EQ(collect(waiting), companionPreparationDiagnosis("browserRuntimePreparationFailed", started.error().plainText()));
}

}  // namespace
}  // namespace wayfern
