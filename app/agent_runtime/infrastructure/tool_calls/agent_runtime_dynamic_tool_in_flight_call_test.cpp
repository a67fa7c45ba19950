#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_in_flight_call.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <unordered_map>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

using testing::thread;
using testing::turn;

// The bus abandons a call by removing its entry: the call's task must then never reach its reply,
// however late the provider's outcome arrives.
TEST(DynamicToolInFlightCall, RemovingTheEntryAbandonsTheCall) {
  boost::asio::io_context io;
  auto outcome = std::make_shared<foundation::OneShot<bool>>();
  bool replied = false;
  auto runCall = [](std::shared_ptr<foundation::OneShot<bool>> providerOutcome,
                    bool& reply) -> boost::asio::awaitable<void> {
    co_await providerOutcome->wait();
    reply = true;
  };
  const auto requestID = VadedRequestID::integer(11);
  std::unordered_map<VadedRequestID, AgentRuntimeDynamicToolInFlightCall> dynamicToolCalls;
  dynamicToolCalls.emplace(
      requestID, AgentRuntimeDynamicToolInFlightCall{
                     {requestID, AgentRuntimeGeneration{foundation::Uuid::random()}, thread("thr_1"), turn("t"), "c"},
                     foundation::OwnedTask<void>(io.get_executor(), runCall(outcome, replied))});
  io.poll();

  dynamicToolCalls.erase(requestID);
  io.poll();
  outcome->resume(true);
  io.poll();

  EXPECT_FALSE(replied);
}

}  // namespace
}  // namespace wayfern
