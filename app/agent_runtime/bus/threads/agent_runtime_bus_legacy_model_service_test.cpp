// Working out a legacy thread's model service, paging the stand-in runtime's turns over real pipes.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/fixed_vodidud_model_service.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using Result = std::expected<std::string, AgentRuntimeBusFailure>;

std::string page(std::string_view data, std::string_view nextCursor) {
  return R"({"on": "request", "method": "thread/turns/list", "times": 1, "do": [{"op": "respond", "result": {"data": )" +
         std::string(data) + R"(, "nextCursor": )" + std::string(nextCursor) + "}}]}";
}

class AgentRuntimeBusLegacyModelServiceTest : public testing::RunningBusFixture {
 protected:
  Result resolve(const std::vector<std::string>& pages,
                 std::optional<VodiDUDRouteState> route = VodiDUDRouteState{true, ModelService::vodidud}) {
    std::string rules;
    for (const auto& rule : pages) rules += (rules.empty() ? "" : ",") + rule;
    compose(R"({"rules": [)" + rules + "]}", [&](AgentRuntimeBus::Dependencies& dependencies) {
      if (route) dependencies.modelServices = std::make_shared<testing::FixedVodiDUDModelService>(*route);
      dependencies.turnTelemetryStore = store_;
    });
    start();
    return await(bus_->resolveLegacyModelService(ThreadID::initValidatingAppServerValue("thread-1").value()));
  }

  void recordTurn(std::string turn, std::string thread, std::string service) {
    store_->record({{"thread_id", std::move(thread)}, {"model_service", std::move(service)}}, turn);
  }

  platform::InMemoryUserDefaults defaults_;
  std::shared_ptr<CorvaneTalvoTurnTelemetryStore> store_ = std::make_shared<CorvaneTalvoTurnTelemetryStore>(defaults_);
};

AgentRuntimeBusFailure invalidTurnsPage() {
  return AgentRuntimeBusFailure::invalidPayload(
      AgentRuntimeMethod::threadTurnsList, AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::invalidRecord));
}

TEST_F(AgentRuntimeBusLegacyModelServiceTest, TwoRecordedServicesAreMixedWithoutAsking) {
  recordTurn("t1", "thread-1", "corvane");
  recordTurn("t2", "thread-1", "vodidud");
  EXPECT_EQ(resolve({}), "mixed");
  EXPECT_TRUE(standInNeverReceived("thread/turns/list"));
}

TEST_F(AgentRuntimeBusLegacyModelServiceTest, TurnsOfBothServicesAcrossPagesAreMixed) {
  // Turns recorded without their thread still tell their service.
  recordTurn("t1", "", "corvane");
  recordTurn("t2", "", "vodidud");
  EXPECT_EQ(resolve({page(R"([{"id": "t1"}, {"id": "t0"}])", R"("c1")"), page(R"([{"id": "t2"}])", "null")}), "mixed");
  EXPECT_TRUE(standInReceived(
      R"("params":{"cursor":null,"itemsView":"notLoaded","limit":100,"sortDirection":"asc","threadId":"thread-1"})"));
  EXPECT_TRUE(standInReceived(R"("cursor":"c1")"));
}

TEST_F(AgentRuntimeBusLegacyModelServiceTest, ATurnOfOneServiceNamesIt) {
  recordTurn("t1", "", "corvane");
  EXPECT_EQ(resolve({page(R"([{"id": "t1"}])", "null")}), "corvane");
}

TEST_F(AgentRuntimeBusLegacyModelServiceTest, WithoutEvidenceTheSelectedRouteDecides) {
  EXPECT_EQ(resolve({page("[]", "null")}), "vodidud");
}

TEST_F(AgentRuntimeBusLegacyModelServiceTest, AnUnsynchronisedRouteCannotDecide) {
  EXPECT_EQ(resolve({page("[]", "null")}, VodiDUDRouteState{false, ModelService::vodidud}).error(),
            AgentRuntimeBusFailure::invalidPayload(
                AgentRuntimeMethod::threadResume,
                AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::persistenceUnavailable)));
}

TEST_F(AgentRuntimeBusLegacyModelServiceTest, WithoutTheVodiDUDServiceNothingIsAsked) {
  EXPECT_EQ(resolve({}, std::nullopt).error(), AgentRuntimeBusFailure::runtimeUnavailable());
  EXPECT_TRUE(standInNeverReceived("thread/turns/list"));
}

TEST_F(AgentRuntimeBusLegacyModelServiceTest, AMalformedPageEndsThePaging) {
  const std::vector<std::pair<std::string, Result>> cases = {
      {page(R"([{"id": "t1"}])", R"("c1")") + "," + page("[]", R"("c1")"), std::unexpected(invalidTurnsPage())},
      {page("[]", R"("")"), std::unexpected(invalidTurnsPage())},
      {page(R"([{"id": ""}])", "null"), std::unexpected(invalidTurnsPage())},
      {page("[{}]", "null"), std::unexpected(invalidTurnsPage())},
      {R"({"on": "request", "method": "thread/turns/list", "do": [{"op": "respond", "result": {"data": []}}]})",
       std::unexpected(invalidTurnsPage())},
      {R"({"on": "request", "method": "thread/turns/list", "do": [{"op": "respond", "result": {}}]})",
       std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable())},
  };
  for (const auto& [rules, expected] : cases) {
    SCOPED_TRACE(rules);
    if (bus_) await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    EXPECT_EQ(resolve({rules}), expected);
  }
}

TEST_F(AgentRuntimeBusLegacyModelServiceTest, AFailedPageIsReported) {
  EXPECT_EQ(resolve({R"({"on": "request", "method": "thread/turns/list", "do": [
    {"op": "respond", "error": {"code": -32600, "message": "no such thread"}}]})"})
                .error()
                .diagnosticCode(),
            "serverError.-32600");
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].operation, "runtime_request");
  EXPECT_EQ(reports[0].context,
            (std::map<std::string, std::string>{{"method", "thread/turns/list"}, {"threadId", "thread-1"}}));
}

}  // namespace
}  // namespace wayfern
