// The history's list changes following the real bus, whose runtime is the stand-in over real pipes.
#include "app/conversation/history_catalog/services/agent_runtime_bus_conversation_list_evidence_source.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using ListChangeKind = ConversationHistoryListChange::Case;

class AgentRuntimeBusConversationListEvidenceSourceTest : public testing::RunningBusFixture {};

TEST_F(AgentRuntimeBusConversationListEvidenceSourceTest, TheHistoryFollowsTheThreadsTheRuntimeStarts) {
  const auto workspaces = directory_.path() / "AgentWorkspaces";
  const auto workspace = workspaces / "com.example.Editor" / "ws";
  std::filesystem::create_directories(workspace);
  const auto started = foundation::writeJson(foundation::Json(foundation::JsonObject{
      {"thread", foundation::JsonObject{{"id", "thread-1"},
                                        {"cwd", workspace.string()},
                                        {"recencyAt", 5},
                                        {"status", foundation::JsonObject{{"type", "idle"}}},
                                        {"ephemeral", false},
                                        {"source", "vscode"}}}}));
  compose(R"({"rules": [{"on": "request", "method": "config/read", "do": [
    {"op": "notify", "method": "thread/started", "params": )" + started.value() + R"(}, {"op": "respond"}]}]})");
  start();
  const auto changes = std::make_shared<ConversationHistoryListChanges>(
      io_.get_executor(), std::make_shared<AgentRuntimeBusConversationListEvidenceSource>(bus_),
      ConversationHistoryWorkspaceResolver::available(
          std::make_shared<FileSystemConversationHistoryWorkspaceResolver>(workspaces)));
  const auto stream = await(changes->changes());
  // The running generation comes first: the observer loads the list.
  EXPECT_EQ((*await(stream->next())).kind(), ListChangeKind::synchronizationRequired);

  const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
  ASSERT_TRUE(await(bus_->readConfig(responses->id(), deadlineIn(30s))));
  const auto change = *await(stream->next());
  ASSERT_EQ(change.kind(), ListChangeKind::started);
  EXPECT_EQ(change.startedSummary()->id.rawValue(), "thread-1");
  EXPECT_EQ(change.applicationIdentifier(), *ConversationHistoryApplicationIdentifier::init("com.example.Editor"));

  // A new launch: the observer must load the list again.
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::starting())));
  start();
  EXPECT_EQ((*await(stream->next())).kind(), ListChangeKind::synchronizationRequired);
}

}  // namespace
}  // namespace wayfern
