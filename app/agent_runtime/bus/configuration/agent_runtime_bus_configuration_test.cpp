// The configuration commands against the stand-in runtime over real pipes.
#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using testing::jsonValue;

class AgentRuntimeBusConfigurationTest : public testing::RunningBusFixture {
 protected:
  using Command = boost::asio::awaitable<AgentRuntimeBus::CommandResult> (AgentRuntimeBus::*)(
      AgentRuntimeDeliveryChannelID, AgentRuntimeBus::Deadline);
  struct Case {
    std::string method;
    Command command;
  };
  const std::vector<Case> cases_ = {{"config/read", &AgentRuntimeBus::readConfig},
                                    {"config/mcpServer/reload", &AgentRuntimeBus::reloadMcpServers}};
};

TEST_F(AgentRuntimeBusConfigurationTest, TheRuntimeAnswersBothCommands) {
  compose();
  start();
  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
  const auto read = await(bus_->readConfig(channel->id(), deadlineIn(30s)));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, jsonValue(R"({"method": "config/read", "params": {"includeLayers": true, "cwd": null}})"));
  const auto reload = await(bus_->reloadMcpServers(channel->id(), deadlineIn(30s)));
  ASSERT_TRUE(reload);
  EXPECT_EQ(*reload->findString("method"), "config/mcpServer/reload");
}

TEST_F(AgentRuntimeBusConfigurationTest, AMissedDeadlineIsReportedAndACancelledWaitIsNot) {
  compose(R"({"rules": [{"on": "request", "method": "config/read", "do": [{"op": "drop"}]},
    {"on": "request", "method": "config/mcpServer/reload", "do": [{"op": "drop"}]}]})");
  start();
  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
  for (const auto& c : cases_) {
    auto late = launch((*bus_.*c.command)(channel->id(), deadlineIn(30s)));
    ASSERT_TRUE(standInReceived(c.method)) << c.method;
    advanceOnceSleeping(1, 30s);
    EXPECT_EQ(collect(late).error().diagnosticCode(), "deadlineExceededOutcomeUnknown") << c.method;

    boost::asio::cancellation_signal cancel;
    auto abandoned = launch((*bus_.*c.command)(channel->id(), deadlineIn(30s)), cancel.slot());
    ASSERT_TRUE(standInReceived(c.method, 2)) << c.method;
    boost::asio::post(io_, [&cancel] { cancel.emit(boost::asio::cancellation_type::terminal); });
    EXPECT_EQ(collect(abandoned).error().kind(), AgentRuntimeBusFailure::Case::localWaitCancelled) << c.method;
  }
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), cases_.size());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].operation, "runtime_request");
    EXPECT_EQ(reports[i].context, (std::map<std::string, std::string>{{"method", cases_[i].method}, {"threadId", ""}}));
  }
}

}  // namespace
}  // namespace wayfern
