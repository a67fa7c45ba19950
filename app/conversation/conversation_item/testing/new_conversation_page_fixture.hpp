#pragma once
// For tests: our page in a real web view opened on a new conversation or on a thread, put together
// through the item's assembly over the fixture's bus, in a given workspace folder or one made on first use.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"
#include "app/conversation/page_bridge/item_bridge/testing/conversation_page_fixture.hpp"

namespace wayfern::testing {

class NewConversationPageFixture : public ConversationPageFixture {
 protected:
  void showNewConversation(const std::filesystem::path& workspace) { showConversation(std::nullopt, workspace); }

  void showConversation(std::optional<std::string> threadID, const std::filesystem::path& workspace) {
    makeItem(std::move(threadID));
    assembleAndShow(ConversationWorkspacePreparation::ready(bridge_->mainExecutor(), workspace));
  }

  // A new conversation whose workspace folder is made on first use, as the application's are:
  // `workspaces` / "org.example.Editor" / the folder of `workspaceID`.
  void showNewConversationMadeIn(const std::filesystem::path& workspaces, const AgentWorkspaceID& workspaceID) {
    makeItem(std::nullopt);
    assembleAndShow(ConversationWorkspacePreparation::pending(
        bridge_->mainExecutor(),
        {std::make_shared<const AgentWorkspaceProvisioner>(workspaces), "org.example.Editor", workspaceID}, blocking_));
  }

  // For what the application installs on an item before its page loads.
  virtual void assembled() {}

  foundation::BlockingExecutor blocking_;
  std::shared_ptr<ConversationWebItemAssembly> assembly_;
  // Given before the page is shown, the monitor the item reports the resume of its thread to.
  std::shared_ptr<ConversationThreadResumeMonitor> threadResumeMonitor_;

 private:
  void assembleAndShow(std::shared_ptr<ConversationWorkspacePreparation> workspace) {
    auto settings = makeSettingsAccess(
        platform::ApplicationLocations(platform::Environment::of({{"XDG_DATA_HOME", (directory_.path() / "data").string()}})),
        io_.get_executor(), io_.get_executor(), std::make_shared<ConversationHistoryDeletedThreads>());
    ConversationWebItemAssembly::Dependencies dependencies{
        bridge_, std::move(settings), std::make_shared<AgentSubmissionProvenanceStore>(64), acceptedAccount,
        &systemClock_, &blocking_, std::move(workspace), nullptr,
        ConversationTurnCostSnapshotAccess::unavailable(ConversationTurnCostSnapshotCompositionFailure::disabled),
        directory_.path() / "private-temporary"};
    dependencies.threadResumeMonitor = threadResumeMonitor_;
    assembly_ = ConversationWebItemAssembly::assemble(std::move(dependencies));
    assembled();
    showPage();
  }
};

}  // namespace wayfern::testing
