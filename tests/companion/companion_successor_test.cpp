// The agent follows its thread to a new window: after the window a companion was bound to closed, the
// stand-in runtime calls the successor tool naming a second mousepad window, and a companion opens there
// on the same thread. The tool reaches the companion layer the way the application wires it: the
// dispatcher over the relay the launch installs its handler in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_tools/companion_successor/companion_successor_attachment_relay.hpp"
#include "app/agent_tools/companion_successor/companion_successor_dynamic_tool_dispatcher.hpp"
#include "app/companion/host/companion_host_collection.hpp"
#include "app/shell/application/testing/companion_desktop_world.hpp"

namespace wayfern::companion_end_to_end {
namespace {

// The bus is composed before the companion layer launches, so the tool it is given is bound to the
// launch's relay once there is one; a call before that finds no tool.
class SuccessorToolOnceLaunched final : public AgentRuntimeDynamicToolDispatching {
 public:
  std::shared_ptr<AgentRuntimeDynamicToolDispatching> tool;
  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override {
    if (!tool) co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
    co_return co_await tool->handle(std::move(call));
  }
};

class CompanionSuccessorTest : public CompanionDesktopWorld {
 protected:
  // Every turn calls the successor tool naming the second window.
  std::string scenario() const override {
    return R"({"conversations": {"reply": ["Hello from the stand-in runtime."], "toolCall": {)"
           R"("tool": "corvane_talvo_companion_attach_successor", "arguments": {"windowId": )" +
           std::to_string(successorWindow_) + "}}}}";
  }

  void launchWithTheSuccessorTool() {
    const auto tool = std::make_shared<SuccessorToolOnceLaunched>();
    toolDispatcher_ = tool;
    toolSpecs_ = CompanionSuccessorDynamicToolDispatcher::toolSpecification();
    ASSERT_NO_FATAL_FAILURE(launchCompanions());
    const auto relay =
        std::make_shared<CompanionSuccessorAttachmentRelay>(GLibMainContextExecutor{}, launch_->targetWindowLiveness());
    launch_->attachSuccessorRelay(relay);
    tool->tool = std::make_shared<CompanionSuccessorDynamicToolDispatcher>(relay);
  }

  // The page a companion of the registry shows, found through its host.
  std::shared_ptr<CompanionConversationWebPage> pageOf(const CompanionActivationID& activationID) {
    const auto host = runtime().hostCollection()->host(activationID);
    if (!host) return nullptr;
    const auto conversation = std::dynamic_pointer_cast<CompanionConversationWebHost>((*host)->conversation());
    if (!conversation) return nullptr;
    return std::dynamic_pointer_cast<CompanionConversationWebPage>(conversation->currentItem());
  }

  std::uint32_t successorWindow_ = 0;
};

TEST_F(CompanionSuccessorTest, AfterItsWindowClosedTheAgentsSuccessorCallOpensTheCompanionOnANewWindow) {
  const auto first = startEditor();
  const auto second = startEditor();
  successorWindow_ = second->window();
  ASSERT_NO_FATAL_FAILURE(launchWithTheSuccessorTool());

  // The first message binds the first window; its turn's call is refused, since that window still exists.
  const auto opened = activate(targetOf(*first));
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return opened->documentReady(); }));
  view_ = opened->shownPage()->webItem()->webView();
  type("Tidy the notes");
  // The tool's answer follows the agent's text; the page may show the text alone for a moment.
  const std::string refused = "Hello from the stand-in runtime.\n{\"error\":\"predecessorWindowStillExists\"}";
  EXPECT_TRUE(wayfern::testing::runMainLoopUntil([&] { return agentAnswers() == refused; }, 30s)) << agentAnswers();
  ASSERT_TRUE(
      wayfern::testing::runMainLoopUntil([&] { return opened->conversation->currentThreadID().has_value(); }, 30s));
  const ThreadID thread = *opened->conversation->currentThreadID();
  EXPECT_FALSE(onMainLoop(runtime().activationRegistry()->claimForWindow({second->window(), second->processID()}))
                   .value_or(std::nullopt)
                   .has_value());
  const auto origin = onMainLoop(runtime().bindingStore()->bindingsForThread(thread));
  ASSERT_TRUE(origin && origin->size() == 1);

  ASSERT_NO_FATAL_FAILURE(closeWindow(*first));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return !claimed(opened->activationID); }));
  // mousepad ends with its only window: either end may be seen first.
  const std::set<std::string> targetGone{"host-target-window-closed", "host-target-process-terminated"};
  const auto ended = opened->firstPage->webItem()->lastDocumentEndReason().value_or("none");
  EXPECT_TRUE(targetGone.contains(ended)) << ended;
  // An agent names the successor once the old window has left the window list it reads. mousepad's
  // accessibility tree drops a closing window before mousepad unmaps it, a while under load.
  ASSERT_TRUE(wayfern::testing::pumpUntil(
      [&] {
        const auto listed = server_->clientList();
        return std::ranges::find(listed, first->window()) == listed.end();
      },
      20s));

  // The thread's next turn, started as any window of ours starts one, calls the tool again.
  const auto channel = openChannel(AgentRuntimeDeliveryScope::thread(thread));
  const auto started =
      await(bus_->startTurn(thread, testing::jsonValue(R"({"input": [{"type": "text", "text": "Go on"}]})"),
                            AgentRuntimeSourceWindowArgument::withoutWindow(), std::nullopt, channel->id(),
                            deadlineIn(30s)));
  ASSERT_TRUE(started);

  std::optional<CompanionActivationClaim> successor;
  ASSERT_TRUE(wayfern::testing::pumpUntil(
      [&] {
        successor = onMainLoop(runtime().activationRegistry()->claimForWindow({second->window(), second->processID()}))
                        .value_or(std::nullopt);
        return successor.has_value();
      },
      30s))
      << "no companion opened on the new window; the runtime received:\n"
      << foundation::testing::readTestFile(standInFile("received.jsonl"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return standInReceivedCount("companionOpened") > 0; }))
      << foundation::testing::readTestFile(standInFile("received.jsonl"));
  ASSERT_NE(successor->binding(), nullptr);
  EXPECT_EQ(successor->binding()->threadID, thread);

  // The new companion's page serves the same thread, beside the new window.
  std::shared_ptr<CompanionConversationWebPage> page;
  EXPECT_TRUE(wayfern::testing::pumpUntil(
      [&] {
        page = pageOf(successor->activationID);
        return page && page->webItem()->webView() != nullptr && !page->webItem()->isDocumentLoading() &&
               shownPanels().size() == 1;
      },
      30s));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->threadID(), thread);

  // On disk: the new window's binding names the closed one's as its predecessor.
  const auto stored = onMainLoop(runtime().bindingStore()->bindingsForThread(thread));
  ASSERT_TRUE(stored);
  std::vector<ThreadWindowBindingSnapshot> successors;
  for (const auto& binding : *stored) {
    if (binding.relation == ThreadWindowBindingRelation::successor((*origin)[0].id)) successors.push_back(binding);
  }
  ASSERT_EQ(successors.size(), 1u);
  EXPECT_EQ(successors[0].id, successor->binding()->bindingID.bindingID);
}

}  // namespace
}  // namespace wayfern::companion_end_to_end
