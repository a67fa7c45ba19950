#include <gtest/gtest.h>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using Evidence = AgentRuntimeConversationListChangeEvidence;

class AgentRuntimeBusConversationListTest : public testing::RunningBusFixture {
 protected:
  std::shared_ptr<AgentRuntimeBus::ConversationListChangeStream> observe(std::size_t buffering) {
    auto stream = std::make_shared<AgentRuntimeBus::ConversationListChangeStream>(
        foundation::StreamBuffering::newest(buffering));
    await(bus_->conversationListChanges(stream, foundation::Uuid::random()));
    return stream;
  }

  Evidence next(const std::shared_ptr<AgentRuntimeBus::ConversationListChangeStream>& stream) {
    auto pending = launch([](std::shared_ptr<AgentRuntimeBus::ConversationListChangeStream> inner)
                              -> boost::asio::awaitable<std::optional<Evidence>> { co_return co_await inner->next(); }(stream));
    auto evidence = collect(pending);
    if (!evidence) throw std::runtime_error("the observer's stream ended");
    return std::move(*evidence);
  }

  // Asks the stand-in for the notifications its scenario sends on "thread/read".
  void provokeNotifications() {
    const auto channel = await(bus_->openDeliveryChannel());
    ASSERT_TRUE(channel);
    ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadRead, VadedJSONValue(VadedJSONObject{}),
                                           (*channel)->id(), std::nullopt, deadlineIn(30s), std::nullopt)));
  }
};

ThreadID listedThread(std::string_view text) { return ThreadID::initValidatingAppServerValue(text).value(); }

TEST_F(AgentRuntimeBusConversationListTest, ObserversFollowGenerationsAndThreadNotifications) {
  compose(R"({"rules": [{"on": "request", "method": "thread/read", "do": [
    {"op": "notify", "method": "item/completed", "params": {"threadId": "t1"}},
    {"op": "notify", "method": "thread/started", "params": {"thread": {"id": "t9", "name": "Draft",
      "preview": "first words", "cwd": "/home/u/w", "updatedAt": 1700000000, "status": {"type": "notLoaded"},
      "ephemeral": false, "source": "appServer"}}},
    {"op": "notify", "method": "thread/status/changed"},
    {"op": "notify", "method": "thread/archived", "params": {"threadId": "t9"}}]}]})");
  // Registered while nothing runs: nothing until the start.
  const auto early = observe(256);
  const auto identity = start();
  const AgentRuntimeGeneration generation{identity.instanceID};
  EXPECT_EQ(next(early), Evidence::generationAvailable(generation));
  // Registered while the generation runs: told at once.
  const auto late = observe(256);
  EXPECT_EQ(next(late), Evidence::generationAvailable(generation));

  provokeNotifications();
  for (const auto& stream : {early, late}) {
    const auto started = next(stream);
    EXPECT_EQ(started.kind(), Evidence::Case::started);
    EXPECT_EQ(std::get<ConversationHistoryStartedThreadProjection>(started.payload()).entry.summary.id, listedThread("t9"));
    // An unreadable list notification makes the observer reload; "item/completed" is no list change.
    EXPECT_EQ(next(stream), Evidence::deliveryLag(generation));
    EXPECT_EQ(next(stream), Evidence::archived(listedThread("t9")));
  }

  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  EXPECT_EQ(next(early), Evidence::generationUnavailable(generation));
}

TEST_F(AgentRuntimeBusConversationListTest, AnObserverThatFellBehindFindsTheNewestEvidenceAndALagNotice) {
  compose(R"({"rules": [{"on": "request", "method": "thread/read", "do": [
    {"op": "notify", "method": "thread/archived", "params": {"threadId": "t1"}},
    {"op": "notify", "method": "thread/archived", "params": {"threadId": "t2"}},
    {"op": "notify", "method": "thread/archived", "params": {"threadId": "t3"}},
    {"op": "notify", "method": "item/completed", "params": {"threadId": "t0"}}]}]})");
  const auto behind = observe(3);
  const auto identity = start();
  // The pump handles events in order: once the marker reached its thread, every publication was made.
  const auto marker = await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(listedThread("t0"))));
  ASSERT_TRUE(marker);
  provokeNotifications();
  ASSERT_TRUE(await((*marker)->next()));
  // Four publications into three places: the oldest two gave way to the newest and the notice.
  EXPECT_EQ(next(behind), Evidence::archived(listedThread("t2")));
  EXPECT_EQ(next(behind), Evidence::archived(listedThread("t3")));
  EXPECT_EQ(next(behind), Evidence::deliveryLag(AgentRuntimeGeneration{identity.instanceID}));
}

}  // namespace
}  // namespace wayfern
