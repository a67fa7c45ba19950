#include "app/shared_values/agent_browser_turn_source_resolving.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <optional>

#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

// A resolver that knows one turn, as a caller of the interface sees it.
class OneTurnResolver final : public AgentBrowserTurnSourceResolving {
 public:
  boost::asio::awaitable<AgentBrowserTurnSourceResolution> resolveTurnSource(AgentRuntimeGeneration, std::string threadID,
                                                                             std::string turnID) override {
    if (threadID.empty() || turnID.empty()) co_return AgentBrowserTurnSourceResolution::unavailable("invalidThreadOrTurnIdentity");
    co_return AgentBrowserTurnSourceResolution::unavailable("turnNotActive");
  }
};

TEST(AgentBrowserTurnSourceResolving, AnswersThroughAnAwaitable) {
  boost::asio::io_context context;
  OneTurnResolver resolver;
  const AgentRuntimeGeneration generation{foundation::Uuid::random()};
  std::optional<AgentBrowserTurnSourceResolution> answer;
  foundation::spawnTask(
      context,
      [&]() -> boost::asio::awaitable<void> { answer = co_await resolver.resolveTurnSource(generation, "thread", ""); }, "turn source resolution");
  context.run();
  EXPECT_EQ(answer, AgentBrowserTurnSourceResolution::unavailable("invalidThreadOrTurnIdentity"));
}

}  // namespace
}  // namespace wayfern
