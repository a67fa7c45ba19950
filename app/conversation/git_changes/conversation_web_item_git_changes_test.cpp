#include "app/conversation/git_changes/conversation_web_item_git_changes.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/git_changes/git/testing/git_test_repository.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

std::string quoted(const std::string& text) { return foundation::writeJson(foundation::Json(text)).value(); }

// A web item of a thread whose turn "turn-1" made changes in a real repository; the stand-in runtime
// reports them as its "fileChange" items.
class ConversationWebItemGitChangesTest : public testing::RunningBusFixture {
 protected:
  void startRuntime(std::string_view turnStatus = "completed") {
    repository_.write("notes.txt", "one\ntwo\n");
    repository_.write("src.txt", "moving\n");
    repository_.commitAll();
    repository_.write("notes.txt", "one\nTWO\n");
    repository_.write("created.txt", "fresh\n");
    const std::string root = repository_.root().string();
    const std::string changes =
        R"([{"path":)" + quoted(root + "/notes.txt") +
        R"(,"kind":{"type":"update"},"diff":"@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n"},{"path":"created.txt","kind":{"type":"add"},"diff":"fresh\n"}])";
    const std::string move = R"([{"path":"src.txt","kind":{"type":"update","move_path":"dst.txt"},"diff":"\n\nMoved to: dst.txt"}])";
    compose(R"({"rules":[{"on":"request","method":"thread/turns/list","do":[{"op":"respond","result":{"data":[{"id":"turn-1","status":")" +
            std::string(turnStatus) +
            R"("}]}}]},{"on":"request","method":"thread/items/list","do":[{"op":"respond","result":{"data":[{"turnId":"turn-1","item":{"type":"fileChange","status":"completed","changes":)" +
            changes + R"(}},{"turnId":"turn-1","item":{"type":"fileChange","status":"completed","changes":)" + move +
            R"(}}]}}]}]})");
    start();
    channel_ = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  }

  ConversationGitChangesItemState state() {
    const std::string workspace = repository_.root().string();
    return {thread_, bus_, channel_->id(),
            [workspace](AgentRuntimeBusDeadline)
                -> boost::asio::awaitable<std::expected<std::string, ConversationGitChangeError>> { co_return workspace; },
            [current = current_] { return current->load(); }};
  }

  foundation::Json command(std::string_view params) {
    return await(item_.handleGitChangesCommand(testing::jsonValue(params), state()));
  }

  std::string prepareParams(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) list += (list.empty() ? "" : ",") + quoted(path);
    return R"({"turnId":"turn-1","operation":"prepare","paths":[)" + list + "]}";
  }

  static std::string applyParams(const std::string& groupID, const std::string& token) {
    return R"({"turnId":"turn-1","operation":"apply","groupId":)" + quoted(groupID) + R"(,"token":)" + quoted(token) + "}";
  }

  static std::string reason(const foundation::Json& answer) {
    return answer.findString("reason") ? *answer.findString("reason") : foundation::writeJson(answer).value();
  }

  testing::GitTestRepository repository_;
  ThreadID thread_ = ThreadID::initValidatingAppServerValue("thread-1").value();
  AgentRuntimeBus::Channel channel_;
  std::shared_ptr<std::atomic<bool>> current_ = std::make_shared<std::atomic<bool>>(true);
  ConversationWebItemGitChanges item_{clock_, blocking_, directory_.path() / "private-temporary"};
};

TEST_F(ConversationWebItemGitChangesTest, TurnIsListedUndoneAndReappliedByToken) {
  startRuntime();
  const std::string root = repository_.root().string();
  const auto prepared = command(prepareParams({root + "/notes.txt", root + "/./sub/../created.txt"}));
  ASSERT_EQ(prepared.findString("status") ? *prepared.findString("status") : "", "groups") << reason(prepared);
  const auto& groups = *prepared.find("groups")->ifArray();
  ASSERT_EQ(groups.size(), 1u);
  const auto& group = groups.front();
  EXPECT_EQ(*group.findString("repository"), root);
  EXPECT_EQ(foundation::writeJson(*group.find("paths")).value(),
            "[" + quoted(root + "/created.txt") + "," + quoted(root + "/notes.txt") + "]");
  const std::string groupID = *group.findString("id");
  const std::string token = *group.find("value")->findString("token");
  EXPECT_EQ(*group.find("value")->findString("direction"), "undo");
  EXPECT_EQ(repository_.read("notes.txt"), "one\nTWO\n");

  const auto undone = command(applyParams(groupID, token));
  ASSERT_EQ(*undone.findString("status"), "ready") << reason(undone);
  EXPECT_EQ(*undone.find("value")->findString("direction"), "reapply");
  EXPECT_EQ(repository_.read("notes.txt"), "one\ntwo\n");
  EXPECT_FALSE(repository_.exists("created.txt"));
  EXPECT_EQ(reason(command(applyParams(groupID, token))), "expiredPreparation");

  *current_ = false;  // the page's document was replaced
  const std::string undoneToken = *undone.find("value")->findString("token");
  EXPECT_EQ(reason(command(applyParams(groupID, undoneToken))), "filesChanged");
  *current_ = true;
  const auto reapplied = command(applyParams(groupID, undoneToken));
  ASSERT_EQ(*reapplied.findString("status"), "ready") << reason(reapplied);
  EXPECT_EQ(*reapplied.find("value")->findString("direction"), "undo");
  EXPECT_EQ(repository_.read("notes.txt"), "one\nTWO\n");
  EXPECT_EQ(repository_.read("created.txt"), "fresh\n");
  EXPECT_TRUE(standInReceived(R"("itemsView":"notLoaded")"));
}

TEST_F(ConversationWebItemGitChangesTest, RequestsThePageCannotMakeAreRefused) {
  startRuntime();
  const std::string root = repository_.root().string();
  std::string tooMany;
  for (int index = 0; index < 257; ++index) tooMany += (index ? "," : "") + quoted(root + "/f" + std::to_string(index));
  const std::vector<std::pair<std::string, std::string>> cases{
      {"{}", "unavailable"},
      {R"({"turnId":"","operation":"prepare","paths":["/a"]})", "unavailable"},
      {R"({"turnId":"turn-1","operation":"prepare","paths":[]})", "unavailable"},
      {R"({"turnId":"turn-1","operation":"prepare","paths":[)" + tooMany + "]}", "unavailable"},
      {R"({"turnId":"turn-1","operation":"prepare","paths":["/a"],"token":"t"})", "unavailable"},
      {R"({"turnId":"turn-1","operation":"prepare","paths":["/a"],"extra":1})", "unavailable"},
      {R"({"turnId":"turn-1","operation":"prepare","paths":["//a"]})", "unavailable"},
      {R"({"turnId":"turn-1","operation":"prepare","paths":["a.txt"]})", "unavailable"},
      {R"({"turnId":"turn-1","operation":"prepare","paths":["/a\tb"]})", "unavailable"},
      {R"({"turnId":"turn-1","operation":"rewrite","paths":["/a"]})", "unavailable"},
      {R"({"turnId":"turn-9","operation":"prepare","paths":["/a"]})", "unavailable"},
      {R"({"turnId":"turn-1","operation":"apply","groupId":"g","token":"t","paths":["/a"]})", "unavailable"},
      {R"({"turnId":"turn-1","operation":"apply","groupId":"g","token":"t"})", "expiredPreparation"},
      {prepareParams({root + "/elsewhere.txt"}), "noChanges"},
      {prepareParams({root + "/src.txt"}), "unavailable"},  // a move selected by one of its two paths
  };
  for (const auto& [params, expected] : cases) {
    const auto answer = command(params);
    EXPECT_EQ(*answer.findString("status"), "unavailable") << params;
    EXPECT_EQ(reason(answer), expected) << params;
  }
  const auto both = command(prepareParams({root + "/src.txt", root + "/dst.txt"}));
  EXPECT_EQ(*both.findString("status"), "groups") << reason(both);
}

TEST_F(ConversationWebItemGitChangesTest, RunningTurnIsReportedBeforeTheOperationIsRead) {
  startRuntime("inProgress");
  EXPECT_EQ(reason(command(R"({"turnId":"turn-1","operation":"rewrite"})")), "activeTurn");
  ConversationGitChangesItemState withoutChannel = state();
  withoutChannel.channelID.reset();
  const auto answer =
      await(item_.handleGitChangesCommand(testing::jsonValue(R"({"turnId":"turn-1","operation":"prepare"})"), withoutChannel));
  EXPECT_EQ(reason(answer), "unavailable");
}

}  // namespace
}  // namespace wayfern
