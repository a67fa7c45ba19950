#include "app/conversation/git_changes/git_change_turn_history.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using HistoryKind = ConversationGitChangeFailureKind;

// A scenario whose "method" requests are answered with `pages`, one page per request, in order.
std::string pagedScenario(std::string_view method, const std::vector<std::string>& pages) {
  std::string rules;
  for (const std::string& page : pages) {
    if (!rules.empty()) rules += ",";
    rules += R"({"on":"request","method":")" + std::string(method) + R"(","times":1,"do":[{"op":"respond","result":)" +
             page + "}]}";
  }
  return R"({"rules":[)" + rules + "]}";
}

class GitChangeTurnHistoryTest : public testing::RunningBusFixture {
 protected:
  GitChangeTurnHistoryRequest startWith(std::string_view method, const std::vector<std::string>& pages) {
    compose(pagedScenario(method, pages));
    start();
    channel_ = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
    return {"turn-2", bus_.get(), channel_->id(), thread_, deadlineIn(30s)};
  }

  ThreadID thread_ = ThreadID::initValidatingAppServerValue("thread-1").value();
  AgentRuntimeBus::Channel channel_;
};

TEST_F(GitChangeTurnHistoryTest, TurnIsFoundOnALaterPageWithoutReadingFurther) {
  auto request = startWith("thread/turns/list",
                           {R"({"data":[{"id":"turn-9","status":"completed"}],"nextCursor":"c1"})",
                            R"({"data":[{"id":"turn-2","status":"interrupted"},{"id":"turn-1","status":"failed"}],"nextCursor":"c2"})"});
  auto found = await(findGitChangeTurn(request));
  ASSERT_TRUE(found.has_value()) << found.error().describe();
  EXPECT_EQ(standInRequestMethods().back(), "thread/turns/list");
  EXPECT_EQ(standInReceivedCount("thread/turns/list"), 2);
  EXPECT_TRUE(standInReceived(R"("cursor":"c1","itemsView":"notLoaded","limit":100,"sortDirection":"desc","threadId":"thread-1")"));
}

TEST_F(GitChangeTurnHistoryTest, LookupFailuresTable) {
  const std::vector<std::pair<std::vector<std::string>, HistoryKind>> cases{
      {{R"({"data":[{"id":"turn-3","status":"inProgress"},{"id":"turn-2","status":"completed"}]})"}, HistoryKind::activeTurn},
      {{R"({"data":[],"nextCursor":null})"}, HistoryKind::turnNotFound},
      {{R"({"data":[],"nextCursor":"a"})", R"({"data":[],"nextCursor":"a"})"}, HistoryKind::invalidHistory},
      {{R"({"data":[{"id":"turn-2","status":"paused"}]})"}, HistoryKind::invalidHistory},
      {{R"({"data":{}})"}, HistoryKind::invalidHistory},
  };
  for (const auto& [pages, failure] : cases) {
    auto request = startWith("thread/turns/list", pages);
    auto found = await(findGitChangeTurn(request));
    ASSERT_FALSE(found.has_value()) << pages.front();
    EXPECT_TRUE(found.error().is(failure)) << pages.front() << " gave " << found.error().describe();
    await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    bus_.reset();
  }
}

TEST_F(GitChangeTurnHistoryTest, AHundredPagesAreReadAtMost) {
  std::vector<std::string> pages;
  for (int page = 1; page <= 101; ++page) pages.push_back(R"({"data":[],"nextCursor":"c)" + std::to_string(page) + R"("})");
  auto request = startWith("thread/items/list", pages);
  auto lists = await(collectTurnFileChanges(request));
  ASSERT_FALSE(lists.has_value());
  EXPECT_TRUE(lists.error().is(HistoryKind::resourceLimit));
  EXPECT_EQ(standInReceivedCount("thread/items/list"), 100);
}

TEST_F(GitChangeTurnHistoryTest, CompletedFileChangesAreCollectedInItemOrder) {
  auto request = startWith(
      "thread/items/list",
      {R"({"data":[{"turnId":"turn-2","item":{"type":"fileChange","status":"completed","changes":[{"path":"a.txt","kind":{"type":"add"},"diff":"x\n"}]}},)"
       R"({"turnId":"turn-2","item":{"type":"fileChange","status":"inProgress","changes":[]}},)"
       R"({"turnId":"turn-2","item":{"type":"agentMessage","text":"done"}}],"nextCursor":"p2"})",
       R"({"data":[{"turnId":"turn-2","item":{"type":"fileChange","status":"completed","changes":[]}},)"
       R"({"turnId":"turn-2","item":{"type":"fileChange","status":"completed","changes":[{"path":"/r/b.txt","kind":{"type":"update","move_path":null},"diff":"@@ -1 +1 @@\n"}]}}]})"});
  auto lists = await(collectTurnFileChanges(request));
  ASSERT_TRUE(lists.has_value()) << lists.error().describe();
  ASSERT_EQ(lists->size(), 3u);
  EXPECT_EQ((*lists)[0], (std::vector<ConversationRuntimeFileChange>{{"a.txt", {"add", std::nullopt}, "x\n"}}));
  EXPECT_TRUE((*lists)[1].empty());
  EXPECT_EQ((*lists)[2].front().path, "/r/b.txt");
  EXPECT_TRUE(standInReceived(R"("cursor":"p2","limit":100,"sortDirection":"asc","threadId":"thread-1","turnId":"turn-2")"));
}

TEST_F(GitChangeTurnHistoryTest, ChangesOfATurnAreBoundedInEncodedSize) {
  // The encoded "changes" of one item: the fixed members around a diff of `diffBytes` bytes.
  const auto itemsPage = [](std::size_t diffBytes) {
    return R"({"data":[{"turnId":"turn-2","item":{"type":"fileChange","status":"completed","changes":[{"diff":")" +
           std::string(diffBytes, 'x') + R"(","kind":{"type":"add"},"path":"a"}]}}]})";
  };
  const std::size_t overhead = std::string_view(R"([{"diff":"","kind":{"type":"add"},"path":"a"}])").size();
  for (const std::size_t total : {gitChangeHistoryLargestChangesByteCount, gitChangeHistoryLargestChangesByteCount + 1}) {
    auto request = startWith("thread/items/list", {itemsPage(total - overhead)});
    auto lists = await(collectTurnFileChanges(request));
    if (total == gitChangeHistoryLargestChangesByteCount) {
      ASSERT_TRUE(lists.has_value()) << lists.error().describe();
      EXPECT_EQ(lists->front().front().diff.size(), total - overhead);
    } else {
      ASSERT_FALSE(lists.has_value());
      EXPECT_TRUE(lists.error().is(HistoryKind::resourceLimit));
    }
    await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    bus_.reset();
  }
}

TEST_F(GitChangeTurnHistoryTest, ItemsOfAnotherTurnOrUndecodableChangesFail) {
  auto otherTurn = startWith("thread/items/list", {R"({"data":[{"turnId":"turn-1","item":{"type":"x"}}]})"});
  auto lists = await(collectTurnFileChanges(otherTurn));
  ASSERT_FALSE(lists.has_value());
  EXPECT_TRUE(lists.error().is(HistoryKind::invalidHistory));
  await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  bus_.reset();

  auto undecodable = startWith(
      "thread/items/list",
      {R"({"data":[{"turnId":"turn-2","item":{"type":"fileChange","status":"completed","changes":[{"path":"a"}]}}]})"});
  auto failed = await(collectTurnFileChanges(undecodable));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(conversationGitChangeFailureCode(failed.error()), "unavailable");
  EXPECT_FALSE(failed.error().failure().has_value());
}

}  // namespace
}  // namespace wayfern
