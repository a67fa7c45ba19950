// The request factory over scripted pages, the real binding store on a temporary folder, the real
// activation registry and a real workspace provisioner on a temporary root.
#include "app/companion/activation_requests/companion_activation_request_factory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/binding_file_fixture.hpp"
#include "app/companion/bindings/testing/binding_store_samples.hpp"
#include "app/companion/header/companion_header_model.hpp"
#include "app/companion/hosts/testing/scripted_conversation_item.hpp"
#include "app/conversation/first_message/coordinator/conversation_first_message_coordinator.hpp"
#include "app/conversation/first_message/testing/recording_lease_release.hpp"
#include "app/conversation/history_catalog/agent_workspace_provisioner.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace companion_activation_request_factory_tests {
namespace {

using namespace wayfern;
using namespace wayfern::binding_samples;
using companion_hosts_tests::ScriptedConversationItem;
using Policy = CompanionInitialTargetActivationPolicy;

const CompanionActivationID kActivation{uuid("AC000000-0000-4000-8000-0000000000D1")};

CompanionActivationTarget targetWithBundle(std::string bundleIdentifier) {
  return {windowInstance(),
          *ThreadWindowRecoveryDescriptor::make(std::move(bundleIdentifier), ThreadWindowTitleDigest::ofTitle("Notes"),
                                                "AXWindow", "AXStandardWindow"),
          "Editor"};
}

// What the factory asked the seam for, and the pages it was given.
class RecordingItemBuilder final : public CompanionConversationItemBuilding {
 public:
  struct InitialRequest {
    CompanionConversationItemContext context;
    std::optional<ThreadID> threadID;
    std::optional<CompanionConversationFirstMessage> firstMessage;
    std::weak_ptr<ScriptedConversationItem> item;
  };
  class NoPages final : public CompanionConversationItemMaking {
   public:
    std::shared_ptr<CompanionConversationItem> makeResumeItem(const ThreadID& threadID,
                                                              std::shared_ptr<ConversationThreadResumeMonitor>) override {
      return std::make_shared<ScriptedConversationItem>(threadID);
    }
    std::shared_ptr<CompanionConversationItem> makeNewTaskItem() override {
      return std::make_shared<ScriptedConversationItem>();
    }
  };

  std::shared_ptr<CompanionConversationItem> makeInitialItem(
      const CompanionConversationItemContext& context, const std::optional<ThreadID>& threadID,
      std::optional<CompanionConversationFirstMessage> firstMessage) override {
    auto item = std::make_shared<ScriptedConversationItem>(threadID);
    initial.push_back({context, threadID, std::move(firstMessage), item});
    return item;
  }
  std::shared_ptr<CompanionConversationItemMaking> makeSwitchItems(const CompanionConversationItemContext& context) override {
    switchContexts.push_back(context);
    return std::make_shared<NoPages>();
  }
  std::vector<InitialRequest> initial;
  std::vector<CompanionConversationItemContext> switchContexts;
};

class CompanionActivationRequestFactoryTest : public ::testing::Test, protected wayfern::testing::BindingFileFixture {
 protected:
  std::filesystem::path workspacesRoot() const { return workspaces_.path() / "AgentWorkspaces"; }

  CompanionActivationRequestFactory factory() {
    return CompanionActivationRequestFactory({
        .mainExecutor = io_.get_executor(),
        .clock = &clock_,
        .bindingStore = &store_,
        .activationRegistry = &registry_,
        .workspaceProvisioner = std::make_shared<const AgentWorkspaceProvisioner>(workspacesRoot()),
        .blocking = &blocking_,
        .adoptionLeases = std::make_shared<wayfern::testing::RecordingLeaseRelease>(),
        .historyCatalog = nullptr,
        .historyListChanges = nullptr,
        .updates = updates_,
        .settingsPresentation = settingsPresentation_,
        .items = items_,
        .makeComposerFocusRequest = [](std::int32_t) { return std::make_shared<MacOSConversationComposerFocusRequest>(); },
    });
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    io_.restart();
    return foundation::testing::waitOnIoContext(
        io_, foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation)), std::chrono::seconds(10),
        "the workspace");
  }

  CompanionActivationRequest make(const std::optional<ThreadID>& threadID, Policy policy = Policy::preserveCurrentActivity) {
    auto made = factory().makeRequest(targetWithBundle("org.example.Editor"), kActivation, threadID, policy);
    EXPECT_TRUE(made.has_value());
    return std::move(*made);
  }

  foundation::testing::TemporaryDirectory workspaces_;
  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  foundation::BlockingExecutor blocking_{1};
  MacOSThreadWindowBindingStore store_{io_.get_executor(), bindingFile()};
  CompanionActivationRegistry registry_{io_.get_executor()};
  std::shared_ptr<RecordingItemBuilder> items_ = std::make_shared<RecordingItemBuilder>();
  // Never read by the factory, only carried: any distinct objects show they are the factory's own.
  std::shared_ptr<WayfernUpdateModel> updates_{std::make_shared<int>(1), reinterpret_cast<WayfernUpdateModel*>(0x10)};
  std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation_{
      std::make_shared<int>(2), reinterpret_cast<WayfernSettingsPresentationModel*>(0x20)};
};

TEST_F(CompanionActivationRequestFactoryTest, ARequestCarriesWhatTheCallerGaveAndObjectsWiredToOneAnother) {
  struct Case {
    const char* name;
    std::optional<ThreadID> threadID;
    Policy policy;
  };
  for (const Case& c : {Case{"new conversation", std::nullopt, Policy::activateBeforePresentation},
                        Case{"shown thread", thread("thr_shown"), Policy::preserveCurrentActivity}}) {
    SCOPED_TRACE(c.name);
    items_->initial.clear();
    items_->switchContexts.clear();
    const auto request = make(c.threadID, c.policy);
    EXPECT_EQ(request.target, targetWithBundle("org.example.Editor"));
    EXPECT_EQ(request.activationID, kActivation);
    EXPECT_EQ(request.initialTargetActivationPolicy, c.policy);
    EXPECT_EQ(request.updates, updates_);
    EXPECT_EQ(request.settingsPresentation, settingsPresentation_);

    ASSERT_EQ(items_->initial.size(), 1u);
    const auto& asked = items_->initial[0];
    EXPECT_EQ(asked.threadID, c.threadID);
    // Only a new conversation has a first message to coordinate.
    EXPECT_EQ(asked.firstMessage.has_value(), !c.threadID.has_value());
    if (asked.firstMessage) {
      EXPECT_NE(asked.firstMessage->coordinator, nullptr);
      EXPECT_NE(asked.firstMessage->workspace, nullptr);
    }
    const auto expectedSource = AgentSubmissionSourceSnapshot::companion(
        {kActivation, windowInstance().identity, "Editor", "org.example.Editor"});
    EXPECT_EQ(asked.context.submissionSource, expectedSource);
    EXPECT_EQ(asked.context.targetWindow, windowInstance().identity);
    ASSERT_EQ(items_->switchContexts.size(), 1u);
    EXPECT_EQ(items_->switchContexts[0].submissionSource, expectedSource);

    ASSERT_NE(request.conversation, nullptr);
    EXPECT_EQ(request.conversation->activationID(), kActivation);
    EXPECT_EQ(request.conversation->currentThreadID(), c.threadID);

    ASSERT_NE(request.headerModel, nullptr);
    const auto& header = *request.headerModel;
    EXPECT_EQ(header.targetApplicationName(), "Editor");
    EXPECT_EQ(header.applicationIdentifier().rawValue(), "org.example.Editor");
    EXPECT_EQ(header.historyQuery(),
              (ConversationHistoryQuery{ConversationHistoryScope::of(header.applicationIdentifier()), std::nullopt, false}));
    EXPECT_TRUE(header.historyEntries().empty());
    EXPECT_FALSE(header.historyHasMore());
    EXPECT_EQ(header.historyState(), CompanionHeaderHistoryState::idle());
    EXPECT_FALSE(header.isLoadingMoreHistory());
    EXPECT_FALSE(header.isHistoryPresented());
    EXPECT_EQ(header.historyFocusRequestGeneration(), 0u);

    ASSERT_NE(request.conversationSwitchController, nullptr);
    EXPECT_TRUE(std::holds_alternative<CompanionConversationSwitchState::idle>(
        request.conversationSwitchController->state().value));
  }
}

TEST_F(CompanionActivationRequestFactoryTest, ANewConversationsWorkspaceIsMadeOnFirstUseUnderAFreshIdentifier) {
  const auto first = make(std::nullopt);
  const auto second = make(std::nullopt);
  // Nothing touched the disk while the requests were built.
  EXPECT_FALSE(std::filesystem::exists(workspacesRoot()));
  std::vector<std::filesystem::path> made;
  for (const auto& asked : items_->initial) {
    auto workspace = await(asked.firstMessage->coordinator->prepareWorkspace());
    ASSERT_TRUE(workspace.has_value());
    EXPECT_EQ(workspace->parent_path(), workspacesRoot() / "org.example.Editor");
    EXPECT_TRUE(std::filesystem::is_directory(*workspace));
    made.push_back(*workspace);
  }
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0], made[1]);
}

TEST_F(CompanionActivationRequestFactoryTest, ABundleIdentifierTheHistoryCannotBeScopedToFailsAndLeavesNothingBehind) {
  // An empty identifier never reaches the factory: a recovery descriptor refuses it.
  ASSERT_FALSE(ThreadWindowRecoveryDescriptor::make("").has_value());
  for (const std::string bundle : {"org.example Editor", "org/example", ".", "..", "org.example_Editor"}) {
    SCOPED_TRACE(bundle);
    items_->initial.clear();
    const auto made =
        factory().makeRequest(targetWithBundle(bundle), kActivation, std::nullopt, Policy::preserveCurrentActivity);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), CompanionActivationRequestFactoryFailure::historyScope(
                                ConversationHistoryApplicationIdentifierFailure::invalidCharacter));
    // The page built before the check is gone with its host, never shown.
    ASSERT_EQ(items_->initial.size(), 1u);
    EXPECT_TRUE(items_->initial[0].item.expired());
    items_->initial.clear();
  }
  for (const std::string bundle : {"org.example.Editor-2", "A.b.9"}) {
    SCOPED_TRACE(bundle);
    EXPECT_TRUE(factory().makeRequest(targetWithBundle(bundle), kActivation, std::nullopt, Policy::preserveCurrentActivity));
  }
  EXPECT_FALSE(std::filesystem::exists(fileURL()));
  EXPECT_FALSE(std::filesystem::exists(workspacesRoot()));
}

TEST_F(CompanionActivationRequestFactoryTest, TwoCallsForTheSameCompanionShareNothingOfTheirOwn) {
  const auto first = make(std::nullopt);
  const auto second = make(std::nullopt);
  EXPECT_NE(first.surfaceID, second.surfaceID);
  EXPECT_NE(first.conversation, second.conversation);
  EXPECT_NE(first.headerModel, second.headerModel);
  EXPECT_NE(first.conversationSwitchController, second.conversationSwitchController);
  ASSERT_EQ(items_->initial.size(), 2u);
  EXPECT_NE(items_->initial[0].item.lock(), items_->initial[1].item.lock());
  EXPECT_NE(items_->initial[0].firstMessage->coordinator, items_->initial[1].firstMessage->coordinator);
  // And each new task of a companion gets a first message of its own.
  const auto& context = items_->switchContexts.back();
  const auto task = context.newFirstMessage();
  EXPECT_NE(task.coordinator, items_->initial[1].firstMessage->coordinator);
  EXPECT_NE(task.workspace, items_->initial[1].firstMessage->workspace);
  // Each controller answers to its own header: a switch of the first leaves the second's list shown.
  first.headerModel->presentHistory();
  second.headerModel->presentHistory();
  first.conversationSwitchController->switchToThread(thread("thr_first"));
  EXPECT_TRUE(second.headerModel->isHistoryPresented());
}

TEST_F(CompanionActivationRequestFactoryTest, ACompletedSwitchClosesTheHistoryOnlyWhileItIsShownAndTheModelExists) {
  struct Case {
    const char* name;
    bool presented;
    bool presentedAfter;
    std::uint64_t generationAfter;
  };
  for (const Case& c : {Case{"shown", true, false, 1}, Case{"not shown", false, false, 0}}) {
    SCOPED_TRACE(c.name);
    auto request = make(thread("thr_shown"));
    std::vector<CompanionHeaderModel::Property> told;
    request.headerModel->addObserver([&](CompanionHeaderModel::Property property) { told.push_back(property); });
    if (c.presented) request.headerModel->presentHistory();
    told.clear();
    // Picking the thread already shown completes the switch at once.
    request.conversationSwitchController->switchToThread(thread("thr_shown"));
    ASSERT_TRUE(std::holds_alternative<CompanionConversationSwitchState::ready>(
        request.conversationSwitchController->state().value));
    EXPECT_EQ(request.headerModel->isHistoryPresented(), c.presentedAfter);
    EXPECT_EQ(request.headerModel->historyFocusRequestGeneration(), c.generationAfter);
    EXPECT_EQ(told.size(), c.presented ? 2u : 0u);
  }
  SCOPED_TRACE("model gone");
  auto request = make(thread("thr_shown"));
  std::weak_ptr<CompanionHeaderModel> header = request.headerModel;
  request.headerModel.reset();
  ASSERT_TRUE(header.expired());  // the controller does not keep it
  request.conversationSwitchController->switchToThread(thread("thr_shown"));
  EXPECT_TRUE(std::holds_alternative<CompanionConversationSwitchState::ready>(
      request.conversationSwitchController->state().value));
}

}  // namespace
}  // namespace companion_activation_request_factory_tests
