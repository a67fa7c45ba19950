// A companion's conversation built by the activation request factory through the application's item
// composition: our page in a real web view over the real bus (the stand-in runtime), the real binding
// store on a temporary folder and the real activation registry. The person's first message makes the
// thread in the target application's workspace folder and binds the target window to it.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/activation_requests/companion_activation_request_factory.hpp"
#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/header/companion_header_model.hpp"
#include "app/companion/hosts/companion_conversation_host_view.hpp"
#include "app/companion/hosts/companion_conversation_web_page.hpp"
#include "app/conversation/recovery_view/agent_runtime_recovery_view.hpp"
#include "app/companion/model/binding/testing/binding_test_samples.hpp"
#include "app/conversation/first_message/coordinator/bus_thread_adoption_leases.hpp"
#include "app/conversation/history_catalog/agent_workspace_provisioner.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/shell/application/testing/conversation_window_fixture.hpp"
#include "app/shell/composition/companion_conversation_items.hpp"
#include "app/shell/composition/conversation_history_composition.hpp"
#include "app/shell/composition/conversation_item_composition.hpp"
#include "foundation/testing/build_paths.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using namespace binding_samples;

const CompanionActivationID kCompanion{uuid("AC000000-0000-4000-8000-0000000000E1")};
const SurfaceID kCompanionSurface{uuid("5F000000-0000-4000-8000-0000000000E1")};

class CompanionConversationPageTest : public testing::ConversationWindowFixture {
 protected:
  ~CompanionConversationPageTest() override {
    if (companionWindow_ != nullptr) gtk_window_destroy(companionWindow_);
    hostView_.reset();
    testing::runMainLoopFor(100ms);
  }

  // Each new thread in the folder its thread/start asks for.
  std::string scenario() const override { return R"({"conversations": {"reply": ["Hello from the stand-in runtime."]}})"; }

  std::filesystem::path workspacesRoot() const { return agentWorkspacesRoot(locations_).value(); }

  CompanionActivationRequestFactory factory() {
    return CompanionActivationRequestFactory({
        .mainExecutor = GLibMainContextExecutor{},
        .clock = &systemClock_,
        .bindingStore = &store_,
        .activationRegistry = &registry_,
        .workspaceProvisioner = std::make_shared<const AgentWorkspaceProvisioner>(workspacesRoot()),
        .blocking = &encoding_,
        .adoptionLeases = std::make_shared<BusThreadAdoptionLeases>(bus_),
        .historyCatalog = nullptr,
        .historyListChanges = nullptr,
        .updates = nullptr,
        .settingsPresentation = nullptr,
        .items = std::make_shared<CompanionConversationItems>(CompanionConversationItems::Inputs{
            .items = items_.get(),
            .resourcesDirectory = foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES"),
            .effectiveLanguage = [] { return WayfernLanguage::english; },
            .mainExecutor = GLibMainContextExecutor{},
            .makeRuntimeRecoveryView =
                [this] {
                  auto view = std::make_unique<AgentRuntimeRecoveryView>(
                      AgentRuntimeService{bus_}, GLibMainContextExecutor{},
                      []() -> boost::asio::awaitable<AgentRuntimeRecoveryView::RecoveryRequestHandler> { co_return nullptr; });
                  recoveryBanners_.push_back(view->widget());
                  return view;
                },
        }),
        .makeComposerFocusRequest = [](std::int32_t) { return std::make_shared<MacOSConversationComposerFocusRequest>(); },
    });
  }

  // The companion's conversation shown in a window of its own; the fixture's page helpers reach its page.
  void showCompanion(const CompanionActivationRequest& request) {
    auto host = std::dynamic_pointer_cast<CompanionConversationWebHost>(request.conversation);
    ASSERT_NE(host, nullptr);
    hostView_ = std::make_unique<CompanionConversationHostView>(host);
    companionWindow_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(companionWindow_, 390, 600);
    gtk_window_set_child(companionWindow_, hostView_->widget());
    gtk_window_present(companionWindow_);
    auto page = std::dynamic_pointer_cast<CompanionConversationWebPage>(host->currentItem());
    ASSERT_NE(page, nullptr);
    view_ = page->webItem()->webView();
    ASSERT_NE(view_, nullptr);
  }

  // The window composed, then a new conversation's companion shown, its claim on the window held
  // (active, unbound) when `claimed`.
  void openCompanion(bool claimed) {
    showWindow(true);
    if (claimed) {
      ASSERT_TRUE(await(registry_.reserve(
          {CompanionThreadAssociation::unbound{}, kCompanion, windowInstance().identity, kCompanionSurface})));
      ASSERT_TRUE(await(registry_.commitActive(kCompanion)));
    }
    auto made = factory().makeRequest({windowInstance(), editorDescriptor(), "Editor"}, kCompanion, std::nullopt,
                                      CompanionInitialTargetActivationPolicy::preserveCurrentActivity);
    ASSERT_TRUE(made.has_value());
    made_ = std::move(*made);
    showCompanion(*made_);
  }

  // Whether the companion's claim is bound to `thread` now.
  bool claimShows(const ThreadID& thread) {
    const auto claim = await(registry_.claimForActivation(kCompanion));
    const auto* bound = claim ? std::get_if<CompanionThreadAssociation::bound>(&claim->threadAssociation.value) : nullptr;
    return bound != nullptr && bound->binding.threadID == thread;
  }

  // The source window description the first "turn/start" the stand-in received carries, if any.
  std::optional<VadedJSONValue> sourceWindowOfFirstTurn() const {
    const auto received = foundation::testing::readTestFile(standInFile("received.jsonl"));
    for (std::size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
      const auto line = foundation::readJson(std::string_view(received).substr(start, end - start));
      const auto* method = line ? line->findString("method") : nullptr;
      if (!method || *method != "turn/start") continue;
      const auto* params = line->find("params");
      const auto* context = params ? params->find("additionalContext") : nullptr;
      const auto* window = context ? context->find("corvane_talvo_source_window") : nullptr;
      const auto* value = window ? window->findString("value") : nullptr;
      if (!value) return std::nullopt;
      auto description = foundation::readJson(*value);
      return description ? std::optional<VadedJSONValue>(std::move(*description)) : std::nullopt;
    }
    return std::nullopt;
  }

  MacOSThreadWindowBindingStore store_{io_.get_executor(),
                                       ThreadWindowBindingFile(directory_.path() / "bindings" / "thread-window-bindings-v1.json")};
  CompanionActivationRegistry registry_{io_.get_executor()};
  std::optional<CompanionActivationRequest> made_;
  // The runtime recovery banners the pages made, newest last.
  std::vector<GtkWidget*> recoveryBanners_;
  std::unique_ptr<CompanionConversationHostView> hostView_;
  GtkWindow* companionWindow_ = nullptr;
};

TEST_F(CompanionConversationPageTest, AFirstMessageStartsTheThreadInTheTargetApplicationsFolderAndBindsTheWindow) {
  ASSERT_NO_FATAL_FAILURE(openCompanion(true));
  EXPECT_EQ(made_->headerModel->targetApplicationName(), "Editor");

  type("Tidy the notes");
  EXPECT_EQ(agentAnswers(), "Hello from the stand-in runtime.");
  EXPECT_EQ(standInReceivedCount("\"thread/start\""), 1);
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return made_->conversation->currentThreadID().has_value(); }, 30s));
  const ThreadID thread = *made_->conversation->currentThreadID();
  EXPECT_EQ(thread.rawValue(), "thread-1");
  holdForScreenshot();

  // The turn tells the agent the window the person works in: the companion's target.
  const auto source = sourceWindowOfFirstTurn();
  ASSERT_TRUE(source.has_value()) << "the turn carries no source window";
  EXPECT_EQ(*source, testing::jsonValue(R"({"available": true, "application": "Editor", "bundleIdentifier": "org.example.Editor",
                                   "windowId": 4201})"));

  // The message is recorded as the companion's, for the turn's source and its telemetry.
  const auto provenance = bus_->conversationShares().submissionProvenanceStore;
  const auto keys = provenance->insertionOrder();
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(provenance->record(keys.back())->source,
            AgentSubmissionSourceSnapshot::companion({kCompanion, windowInstance().identity, "Editor", "org.example.Editor"}));

  // The workspace is a folder of its own in the target application's folder, not the application's.
  const auto folders = std::filesystem::directory_iterator(workspacesRoot() / "org.example.Editor");
  EXPECT_EQ(std::distance(folders, std::filesystem::directory_iterator{}), 1);
  EXPECT_FALSE(std::filesystem::exists(workspacesRoot() / ConversationItemComposition::kWorkspaceApplicationFolder));

  // The window is bound to the new thread as its origin, in the store and in the companion's claim.
  const auto stored = await(store_.bindingsForThread(thread));
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ((*stored)[0].relation, ThreadWindowBindingRelation::origin());
  const auto claim = await(registry_.claimForActivation(kCompanion));
  ASSERT_TRUE(claim.has_value());
  EXPECT_TRUE(std::holds_alternative<CompanionThreadAssociation::bound>(claim->threadAssociation.value));

  // Ending the page gives the item back to the composition.
  EXPECT_EQ(openItemCount(), 1u);
  made_->conversation->retireCurrentItem("host-user-close-succeeded");
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return openItemCount() == 0; }, 30s));
}

TEST_F(CompanionConversationPageTest, ANewTaskAfterTheFirstThreadGetsAPageAndAWorkspaceOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(openCompanion(true));
  type("Tidy the notes");
  EXPECT_EQ(agentAnswers(), "Hello from the stand-in runtime.");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return made_->conversation->currentThreadID().has_value(); }, 30s));

  auto host = std::dynamic_pointer_cast<CompanionConversationWebHost>(made_->conversation);
  const auto first = host->currentItem();
  // The answer can show while the first message's conversation change is still settling; a new task is
  // refused until it has.
  const auto firstPage = std::dynamic_pointer_cast<CompanionConversationWebPage>(first);
  ASSERT_NE(firstPage, nullptr);
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return !firstPage->hasActiveConversationMutation(); }, 30s));
  EXPECT_EQ(made_->conversationSwitchController->requestNewTask(), CompanionConversationNewTaskRequestOutcome::started);
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return host->currentItem() != first && !host->stagedItem(); }, 60s))
      << "the new task's page was not promoted";
  EXPECT_FALSE(made_->conversation->currentThreadID().has_value());
  EXPECT_EQ(std::dynamic_pointer_cast<CompanionConversationWebPage>(first)->webItem()->lastDocumentEndReason(),
            std::optional<std::string>("staged-item-promoted"));
  const auto folder = workspacesRoot() / "org.example.Editor";
  EXPECT_TRUE(testing::runMainLoopUntil(
      [&] { return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}) == 2; },
      30s))
      << "the new page prepares a workspace of its own";
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return openItemCount() == 1; }, 30s)) << "the former page's item is given back";

  // The new page's first message moves the window's binding to its thread.
  view_ = std::dynamic_pointer_cast<CompanionConversationWebPage>(host->currentItem())->webItem()->webView();
  type("Plan the week");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return made_->conversation->currentThreadID().has_value(); }, 30s));
  const ThreadID second = *made_->conversation->currentThreadID();
  EXPECT_EQ(second.rawValue(), "thread-2");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return claimShows(second); }, 30s)) << "the claim follows the new thread";
}

// The registry refuses the new thread's association while the companion's claim is not yet active; the
// binding is written all the same. The companion's next conversation change finishes the association
// before it goes on, without a second thread.
TEST_F(CompanionConversationPageTest, AnAssociationTheRegistryRefusedIsFinishedBeforeTheNextNewTask) {
  showWindow(true);
  ASSERT_TRUE(await(registry_.reserve(
      {CompanionThreadAssociation::unbound{}, kCompanion, windowInstance().identity, kCompanionSurface})));
  auto made = factory().makeRequest({windowInstance(), editorDescriptor(), "Editor"}, kCompanion, std::nullopt,
                                    CompanionInitialTargetActivationPolicy::preserveCurrentActivity);
  ASSERT_TRUE(made.has_value());
  made_ = std::move(*made);
  ASSERT_NO_FATAL_FAILURE(showCompanion(*made_));

  type("Tidy the notes");
  const ThreadID thread = *ThreadID::initValidatingAppServerValue("thread-1");
  auto host = std::dynamic_pointer_cast<CompanionConversationWebHost>(made_->conversation);
  const auto page = std::dynamic_pointer_cast<CompanionConversationWebPage>(host->currentItem());
  // The first message failed after its thread was made: the page keeps that thread for a retry.
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return page->pendingCreatedThreadID() == thread; }, 60s));
  const auto stored = await(store_.bindingsForThread(thread));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), 1u) << "the window's binding is written";
  const auto unbound = await(registry_.claimForActivation(kCompanion));
  ASSERT_TRUE(unbound.has_value());
  EXPECT_TRUE(std::holds_alternative<CompanionThreadAssociation::unbound>(unbound->threadAssociation.value));

  ASSERT_TRUE(await(registry_.commitActive(kCompanion)));
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return !page->hasActiveConversationMutation(); }, 30s));
  EXPECT_EQ(made_->conversationSwitchController->requestNewTask(), CompanionConversationNewTaskRequestOutcome::started);
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return claimShows(thread); }, 30s)) << "the claim shows the first message's thread";
  EXPECT_EQ(standInReceivedCount("\"thread/start\""), 1);
}

// As in the conversation window, the runtime's recovery banner sits above the page, in the page's surface,
// and speaks once the runtime failed.
TEST_F(CompanionConversationPageTest, ThePagesSurfaceHoldsTheRuntimeRecoveryBannerAboveThePage) {
  ASSERT_NO_FATAL_FAILURE(openCompanion(true));
  auto host = std::dynamic_pointer_cast<CompanionConversationWebHost>(made_->conversation);
  const auto page = std::dynamic_pointer_cast<CompanionConversationWebPage>(host->currentItem());
  GtkWidget* surface = page->surface();
  ASSERT_FALSE(recoveryBanners_.empty()) << "the page made no recovery banner";
  GtkWidget* banner = recoveryBanners_.back();
  ASSERT_TRUE(gtk_widget_is_ancestor(banner, surface)) << "the banner is not in the page's surface";
  // The banner's part of the surface's column comes before the page.
  GtkWidget* part = banner;
  while (gtk_widget_get_parent(part) != gtk_widget_get_parent(GTK_WIDGET(view_))) part = gtk_widget_get_parent(part);
  bool pageFollows = false;
  for (GtkWidget* next = gtk_widget_get_next_sibling(part); next; next = gtk_widget_get_next_sibling(next)) {
    pageFollows = pageFollows || next == GTK_WIDGET(view_);
  }
  EXPECT_TRUE(pageFollows) << "the banner sits above the page";

  // The runtime fails: the companion says so above its page (the banner's box is styled only while it
  // says something).
  const auto saysSomething = [&] { return gtk_widget_has_css_class(banner, "agent-runtime-recovery-banner"); };
  EXPECT_FALSE(saysSomething());
  await(bus_->publishWorkAvailability(AgentRuntimeWorkAvailability::failed(VadedAppServerFailure::handshakeTimedOut())));
  EXPECT_TRUE(testing::runMainLoopUntil(saysSomething, 30s));
  testing::runMainLoopFor(300ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(companionWindow_), "companion-runtime-failed.png");
}

TEST_F(CompanionConversationPageTest, ACompanionLeftWithoutAMessageTakesItsWorkspaceFolderAlong) {
  ASSERT_NO_FATAL_FAILURE(openCompanion(false));
  // The page prepares its first message at once, which makes the workspace.
  const auto folder = workspacesRoot() / "org.example.Editor";
  const auto workspaces = [&] {
    if (!std::filesystem::is_directory(folder)) return std::ptrdiff_t{0};
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{});
  };
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return workspaces() == 1; }, 60s));
  made_->conversation->retireCurrentItem("host-user-close-succeeded");
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return openItemCount() == 0 && workspaces() == 0; }, 30s));
  EXPECT_EQ(standInReceivedCount("\"turn/start\""), 0);
}

TEST_F(CompanionConversationPageTest, ARequestRefusedForItsBundleIdentifierLeavesNoItemInTheComposition) {
  showWindow(true);
  const auto refused = factory().makeRequest(
      {windowInstance(), *ThreadWindowRecoveryDescriptor::make("org/example"), "Editor"}, kCompanion, std::nullopt,
      CompanionInitialTargetActivationPolicy::preserveCurrentActivity);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return openItemCount() == 0; }, kWaitLimit));
}

}  // namespace
}  // namespace wayfern
