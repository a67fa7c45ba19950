// A new conversation held in our page: the page in a real WebKitGTK web view under a virtual display, put
// together with its bridge, commands, first message and git changes over the real bus, whose runtime is
// the stand-in. A person types the first message; the thread is made in a real git repository, where
// the stand-in's turn changed files that are then listed, undone and applied again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/co_spawn.hpp>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"
#include "app/conversation/git_changes/git/testing/git_test_repository.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using testing::quotedJson;

class NewConversationPageTest : public testing::NewConversationPageFixture {
 protected:
  std::string root() const { return repository_.root().string(); }

  // The stand-in makes thread-1 in the repository, answers every turn with a streamed reply, and reports
  // the changes its first turn made to the repository's files.
  std::string scenario() const {
    const std::string changes =
        R"([{"path":)" + quotedJson(root() + "/notes.txt") +
        R"(,"kind":{"type":"update"},"diff":"@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n"},{"path":"created.txt","kind":{"type":"add"},"diff":"fresh\n"}])";
    return R"({"rules": [
      {"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge":
        {"thread": {"id": "thread-1", "cwd": )" + quotedJson(root()) + R"(}, "cwd": )" + quotedJson(root()) + R"(}}]},
      {"on": "request", "method": "turn/start", "do": [{"op": "streamReply",
        "deltas": ["Hello", " from the", " stand-in", " runtime."]}]},
      {"on": "request", "method": "thread/turns/list", "do": [{"op": "respond", "result":
        {"data": [{"id": "stand-in-turn-1", "status": "completed"}]}}]},
      {"on": "request", "method": "thread/items/list", "do": [{"op": "respond", "result":
        {"data": [{"turnId": "stand-in-turn-1", "item": {"type": "fileChange", "status": "completed", "changes": )" +
           changes + R"(}}]}}]}]})";
  }

  // The files as the stand-in's turn left them, on top of a committed state.
  void prepareRepository() {
    repository_.write("notes.txt", "one\ntwo\n");
    repository_.commitAll();
    repository_.write("notes.txt", "one\nTWO\n");
    repository_.write("created.txt", "fresh\n");
  }


  // A command posted through the page's own command client, as the page's controls would; its answer, or
  // the failure's code.
  foundation::Json send(const std::string& kind, const std::string& params) {
    waitFor("typeof window.WayfernConversationModules?.host", [](const std::string& type) { return type == "object"; });
    // The page's modules are up before the item has taken its ready document (a loaded machine shows the
    // gap): until then the item answers a command "documentNotReady".
    testing::runMainLoopUntil([&] { return assembly_->deliveryChannel() != nullptr; }, 60s);
    const auto outcome = call("try { return JSON.stringify(await window.WayfernConversationModules.host.send(" +
                              quotedJson(kind) + ", " + params +
                              ")); } catch (failure) { return JSON.stringify({failure: String(failure.code ?? failure)}); }");
    auto answer = foundation::readJson(outcome.text.value_or("null"));
    return answer ? std::move(*answer) : foundation::Json(nullptr);
  }
  foundation::Json gitChanges(const std::string& params) { return send("gitChanges", params); }

  // The "cwd" of the last "config/read" the stand-in received.
  std::string configReadFolder() const {
    std::string folder;
    const auto received = foundation::testing::readTestFile(standInFile("received.jsonl"));
    for (std::size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
      const auto line = foundation::readJson(std::string_view(received).substr(start, end - start));
      const auto* method = line ? line->findString("method") : nullptr;
      const auto* params = method && *method == "config/read" ? line->find("params") : nullptr;
      if (const auto* cwd = params ? params->findString("cwd") : nullptr) folder = *cwd;
    }
    return folder;
  }

  static std::string text(const foundation::Json& value, std::string_view member) {
    const auto* found = value.findString(member);
    return found ? *found : foundation::writeJson(value).value();
  }

  testing::GitTestRepository repository_;
};

TEST_F(NewConversationPageTest, TheFirstMessageMakesTheThreadStartsItsTurnAndItsGitChangesAreUndoneAndApplied) {
  prepareRepository();
  compose(scenario());
  start();
  showNewConversation(repository_.root());

  type("Tidy the notes");
  EXPECT_EQ(waitFor("[...document.querySelectorAll('.entry-agent .markdown')].map((e) => e.textContent.trim()).join('|')",
                    [](const std::string& value) { return value.find("runtime.") != std::string::npos; }),
            "Hello from the stand-in runtime.");
  const auto methods = standInRequestMethods();
  const auto threadStart = std::ranges::find(methods, "thread/start");
  const auto turnStart = std::ranges::find(methods, "turn/start");
  ASSERT_NE(threadStart, methods.end());
  EXPECT_LT(threadStart, turnStart) << "the thread is made before its first turn starts";
  EXPECT_EQ(std::ranges::count(methods, "thread/start"), 1);
  EXPECT_EQ(standInReceivedCount(R"("text":"Tidy the notes")"), 1);
  EXPECT_EQ(item_->threadID(), std::optional<std::string>("thread-1"));
  EXPECT_EQ(item_->workspaceURL(), std::optional(repository_.root()));
  EXPECT_FALSE(item_->lastFailure().has_value());

  // The next message is a turn of the thread the page now belongs to, once the first turn has ended: typed
  // while it runs, it would steer that turn.
  EXPECT_EQ(waitFor("document.querySelector('.stop').hidden", [](const std::string& value) { return value == "true"; }),
            "true");
  type("And once more");
  EXPECT_EQ(waitFor("[...document.querySelectorAll('.entry-agent .markdown')].map((e) => e.textContent.trim()).join('|')",
                    [](const std::string& value) {
                      return value.find("runtime.|") != std::string::npos && value.ends_with("runtime.");
                    }),
            "Hello from the stand-in runtime.|Hello from the stand-in runtime.");
  EXPECT_EQ(standInReceivedCount(R"("text":"And once more")"), 1);
  EXPECT_EQ(standInReceivedCount("\"turn/start\""), 2);
  EXPECT_EQ(standInReceivedCount("\"thread/start\""), 1);

  // The page, now in the thread's scope, lists the turn's changes, undoes them and applies them again.
  const auto prepared = gitChanges(R"({turnId: 'stand-in-turn-1', operation: 'prepare', paths: [)" +
                                   quotedJson(root() + "/notes.txt") + "," + quotedJson(root() + "/created.txt") + "]}");
  ASSERT_EQ(text(prepared, "status"), "groups");
  const auto& groups = *prepared.find("groups")->ifArray();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(text(groups.front(), "repository"), root());
  const std::string groupID = text(groups.front(), "id");
  const auto apply = [&](const foundation::Json& value) {
    return gitChanges("{turnId: 'stand-in-turn-1', operation: 'apply', groupId: " + quotedJson(groupID) +
                      ", token: " + quotedJson(text(value, "token")) + "}");
  };

  const auto undone = apply(*groups.front().find("value"));
  ASSERT_EQ(text(undone, "status"), "ready");
  EXPECT_EQ(repository_.read("notes.txt"), "one\ntwo\n");
  EXPECT_FALSE(repository_.exists("created.txt"));

  const auto reapplied = apply(*undone.find("value"));
  ASSERT_EQ(text(reapplied, "status"), "ready");
  EXPECT_EQ(text(*reapplied.find("value"), "direction"), "undo");
  EXPECT_EQ(repository_.read("notes.txt"), "one\nTWO\n");
  EXPECT_EQ(repository_.read("created.txt"), "fresh\n");
}

TEST_F(NewConversationPageTest, RetiringTheItemGivesBackTheLeaseOfAThreadNoRetryAdopted) {
  prepareRepository();
  compose(scenario());
  start();
  showNewConversation(repository_.root());
  // A thread made for the page whose move into its scope failed: it holds the start's adoption lease.
  const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
  const auto started = await(
      bus_->startThread(testing::jsonValue(R"({"cwd": )" + quotedJson(root()) + "}"), responses->id(), deadlineIn(30s)));
  ASSERT_TRUE(started) << started.error().diagnosticCode();
  ASSERT_EQ(await(bus_->threadRouteSnapshot(started->threadID)).adoptionLeaseCount, 1);
  assembly_->setUnadoptedFirstMessageReceipt(ConversationFirstMessageReceipt{started->threadID, repository_.root(), nullptr});

  bool retired = false;
  boost::asio::co_spawn(bridge_->mainExecutor(), assembly_->retire(), [&](std::exception_ptr) { retired = true; });
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return retired; }, 30s));
  EXPECT_EQ(await(bus_->threadRouteSnapshot(started->threadID)).adoptionLeaseCount, 0);
  EXPECT_FALSE(assembly_->unadoptedFirstMessageReceipt().has_value());
  EXPECT_EQ(standInReceivedCount("\"thread/start\""), 1) << "no thread was made for the page itself";
}

// The page reads the runtime's catalogues of the conversation's folder: a new conversation's is the one its
// first message prepares, an opened thread's the one the runtime records for it, taken only as a plain
// absolute path.
TEST_F(NewConversationPageTest, TheWorkspaceCommandsUseTheFolderOfTheConversation) {
  const auto workspaces = directory_.path() / "AgentWorkspaces";
  const AgentWorkspaceID workspaceID{foundation::Uuid::random()};
  const auto folder = workspaces / "org.example.Editor" / workspaceID.directoryName();
  compose(R"({"rules": []})");
  start();
  showNewConversationMadeIn(workspaces, workspaceID);

  const auto read = send("configReadForCurrentWorkspace", "{}");
  EXPECT_EQ(read.find("failure"), nullptr) << foundation::writeJson(read).value_or("");
  EXPECT_EQ(configReadFolder(), folder.string());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(NewConversationPageTest, AnOpenedThreadsFolderComesFromTheRuntimeWhenItsResumeNamesNoPlainPath) {
  prepareRepository();
  compose(R"({"rules": [
    {"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result":
      {"thread": {"id": "thread-1", "cwd": )" + quotedJson(root() + "/") + R"(, "turns": []}}}]},
    {"on": "request", "method": "thread/read", "do": [{"op": "respond", "result":
      {"thread": {"id": "thread-1", "cwd": )" + quotedJson(root()) + R"(}}}]}]})");
  start();
  showConversation("thread-1", repository_.root());
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return standInReceivedCount("\"thread/resume\"") == 1; }, 60s));
  testing::runMainLoopFor(200ms);
  EXPECT_FALSE(item_->workspaceURL().has_value()) << "a folder with a trailing slash is no plain path";

  const auto read = send("configReadForCurrentWorkspace", "{}");
  EXPECT_EQ(read.find("failure"), nullptr) << foundation::writeJson(read).value_or("");
  EXPECT_EQ(standInReceivedCount("\"thread/read\""), 1);
  EXPECT_EQ(configReadFolder(), root());
  EXPECT_EQ(item_->workspaceURL(), std::optional(repository_.root()));
}

// The person sent the first message and the conversation went before the runtime answered its thread start:
// the thread it makes lives in the conversation's folder, which stays, and the start gives the thread back.
TEST_F(NewConversationPageTest, AConversationGoneWhileItsThreadIsMadeKeepsTheFolderTheThreadLivesIn) {
  const auto workspaces = directory_.path() / "AgentWorkspaces";
  const AgentWorkspaceID workspaceID{foundation::Uuid::random()};
  const auto folder = workspaces / "org.example.Editor" / workspaceID.directoryName();
  const std::string answer = R"({"thread": {"id": "thread-1", "cwd": )" + quotedJson(folder.string()) + R"(}, "cwd": )" +
                             quotedJson(folder.string()) + "}";
  compose(R"({"rules": [
    {"on": "request", "method": "thread/start", "do": [{"op": "hold", "label": "start"}]},
    {"on": "request", "method": "config/read", "do": [{"op": "release", "label": "start", "merge": )" + answer + "}]}]}");
  start();
  showNewConversationMadeIn(workspaces, workspaceID);
  type("Tidy the notes");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return standInReceivedCount("\"thread/start\"") == 1; }, 60s));

  bool retired = false;
  boost::asio::co_spawn(bridge_->mainExecutor(), assembly_->retire(), [&](std::exception_ptr) { retired = true; });
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return retired; }, 30s));
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the runtime is making a thread there";

  const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
  (void)await(bus_->readConfig(responses->id(), deadlineIn(30s)));
  // Its lease given back, nothing holds the thread any more: the bus lets the runtime unsubscribe it.
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return standInReceivedCount("\"thread/unsubscribe\"") == 1; }, 30s));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(standInReceivedCount("\"turn/start\""), 0);
}

}  // namespace
}  // namespace wayfern
