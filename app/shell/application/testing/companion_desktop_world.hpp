#pragma once
// A companion as the application opens one, on a desktop of the test's own (Xvfb, openbox, the
// accessibility bus): the companion layer launched as the application launches it, its request factory
// making real conversation pages through the application's item composition over the real bus (the
// stand-in runtime), and the test (or figures program) asking the activation controller itself for
// companions on windows of mousepad, a Debian editor. What happened is read from the X server, the
// registry, the binding file and the pages.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/activation_requests/companion_activation_request_factory.hpp"
#include "app/companion/hosts/companion_conversation_web_host.hpp"
#include "app/companion/hosts/companion_conversation_web_page.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/debian_editor.hpp"
#include "app/companion/runtime/testing/application_bundle.hpp"
#include "app/conversation/first_message/coordinator/bus_thread_adoption_leases.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/shell/application/testing/conversation_window_fixture.hpp"
#include "app/shell/composition/companion_application/companion_application_launch.hpp"
#include "app/shell/composition/companion_conversation_items.hpp"
#include "app/shell/composition/conversation_item_composition.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/testing/gtk_desktop_session.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern::companion_end_to_end {

using namespace std::chrono_literals;

// A companion the test opened: what the request carried, so its pages can be read.
struct OpenedCompanion {
  CompanionActivationID activationID;
  std::shared_ptr<CompanionConversationWebHost> conversation;
  std::shared_ptr<CompanionConversationWebPage> firstPage;
  // What the header drives: the switches to history threads and new tasks.
  std::shared_ptr<CompanionConversationSwitchController> switchController = nullptr;

  std::shared_ptr<CompanionConversationWebPage> shownPage() const {
    return std::dynamic_pointer_cast<CompanionConversationWebPage>(conversation->currentItem());
  }
  bool documentReady() const {
    const auto page = shownPage();
    return page && page->webItem()->webView() != nullptr && !page->webItem()->isDocumentLoading();
  }
};

class CompanionDesktopWorld : public wayfern::testing::ConversationWindowFixture {
 protected:
  // GTK opens one display per process: the suite's desktop before any fixture opens GTK.
  static void SetUpTestSuite() {
    auto session = platform::testing::startGtkDesktopSession({});
    ASSERT_TRUE(session) << session.error();
    session_ = session->release();
    server_ = new wayfern::testing::ServerView(session_->displayName());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    delete session_;
    session_ = nullptr;
  }

  ~CompanionDesktopWorld() override {
    // Companions still open end while the desktop and the bus they use live.
    if (launch_ && !shutDown_) (void)shutDown();
    wayfern::testing::runMainLoopFor(300ms);
    launch_.reset();
    if (connection_ != nullptr) xcb_disconnect(connection_);
    if (::testing::Test::HasFailure() && session_) std::cerr << session_->logs();
  }

  // Each new thread made in the folder its thread/start names, every turn answered.
  std::string scenario() const override { return R"({"conversations": {"reply": ["Hello from the stand-in runtime."]}})"; }

  // The conversation window shown over the running stand-in, then the companion layer launched on the
  // desktop and composed.
  void launchCompanions() {
    showWindow(true);
    launch_ = CompanionApplicationLaunch::create(
        {.mainExecutor = GLibMainContextExecutor{},
         .desktop = wayfern::testing::x11DesktopOptionsFor(*session_, platform::runOnMainContext),
         .sessionBusAddress = session_->sessionBusAddress(),
         .bundle = companion_runtime_testing::bundleWith("production"),
         .fileManager = locations_,
         .actorExecutor = GLibMainContextExecutor{},
         .settingsExecutor = GLibMainContextExecutor{},
         .makeRequestFactory = [this](const CompanionApplicationRuntime& runtime) { return factoryOver(runtime); },
         .log = [](const std::string&) {},
         .clock = &systemClock_,
         .blocking = &encoding_});
    launch_->start();
    ASSERT_TRUE(wayfern::testing::runMainLoopUntil([this] { return launch_->service().has_value(); }, 30s))
        << "the companion layer was never composed";
    ASSERT_NE(launch_->service()->runtime(), nullptr) << launch_->service()->failure()->describe();
    ASSERT_NE(launch_->requestFactory(), nullptr);
  }

  CompanionApplicationRuntime& runtime() const { return **launch_->service()->runtime(); }
  CompanionActivationController& controller() const { return *runtime().activationController(); }

  // mousepad started on the suite's desktop, a process of its own, its window shown and active.
  std::unique_ptr<wayfern::testing::DebianEditor> startEditor() {
    auto editor = std::make_unique<wayfern::testing::DebianEditor>();
    editor->start({session_, server_}, {"--disable-server"});
    return editor;
  }
  // Gives the editor's window `width` and puts its right edge at the screen's: the companion has to make
  // room, which mousepad's minimum width allows.
  void pushToTheRightEdge(const wayfern::testing::DebianEditor& editor, int width = 900) {
    const int screenWidth = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->width_in_pixels;
    const std::string window = std::to_string(editor.window());
    ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool",
                                               {"windowsize", "--sync", window, std::to_string(width), "500"}));
    ASSERT_TRUE(wayfern::testing::runOnDesktop(
        *session_, "/usr/bin/xdotool", {"windowmove", "--sync", window, std::to_string(screenWidth - width - 20), "200"}));
    ASSERT_TRUE(wayfern::testing::pumpUntil([&] {
      const auto frame = frameOf(editor.window());
      return frame && frame->x >= screenWidth - width - 40 && std::abs(frame->width - width) <= 2;
    }));
    wayfern::testing::pumpFor(300ms);
  }
  // The window closed as a person closes it, through the window manager.
  void closeWindow(const wayfern::testing::DebianEditor& editor) {
    ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/wmctrl", {"-i", "-c", std::to_string(editor.window())}));
  }

  // What the window list would report for the editor's window, captured in this run's scope.
  CompanionActivationTarget targetOf(const wayfern::testing::DebianEditor& editor) const {
    return {ThreadWindowInstanceEvidence{WindowIdentity{editor.window(), editor.processID()},
                                         WindowObservationID{foundation::Uuid::random()}, runtime().captureScopeID(),
                                         ThreadWindowBindingTime::now()},
            *ThreadWindowRecoveryDescriptor::make("org.xfce.mousepad", ThreadWindowTitleDigest::ofTitle("Untitled 1"),
                                                  "AXWindow", "AXStandardWindow"),
            "Mousepad"};
  }

  // The request the factory makes for `target`, activated by the controller, the main context turning.
  std::expected<OpenedCompanion, std::string> activate(const CompanionActivationTarget& target,
                                                       std::optional<ThreadID> thread = std::nullopt) {
    const CompanionActivationID activationID{foundation::Uuid::random()};
    auto request = launch_->requestFactory()->makeRequest(target, activationID, thread,
                                                          CompanionInitialTargetActivationPolicy::preserveCurrentActivity);
    if (!request) return std::unexpected("the factory refused: " + std::string(request.error().code()));
    OpenedCompanion opened{activationID, std::dynamic_pointer_cast<CompanionConversationWebHost>(request->conversation),
                           nullptr, request->conversationSwitchController};
    if (!opened.conversation) return std::unexpected("the request's conversation is no web host");
    opened.firstPage = opened.shownPage();
    auto claim = onMainLoop(controller().activate(std::move(*request)));
    if (!claim) return std::unexpected("the activation failed: " + std::string(claim.error().code()));
    return opened;
  }
  std::expected<CompanionActivationCloseOutcome, CompanionActivationControllerFailure> close(const OpenedCompanion& opened) {
    return onMainLoop(controller().close(opened.activationID, CompanionActivationTerminationReason::userClosed{}));
  }
  std::vector<CompanionApplicationShutdownItem> shutDown() {
    shutDown_ = true;
    return onMainLoop(launch_->shutDown());
  }
  bool claimed(const CompanionActivationID& activationID) {
    return onMainLoop(runtime().activationRegistry()->claimForActivation(activationID)).has_value();
  }

  // The companion panels shown: viewable windows of this process straight under the root, where the
  // panels are (the conversation window is under its frame).
  std::vector<std::uint32_t> shownPanels() {
    std::vector<std::uint32_t> panels;
    xcb_connection_t* connection = this->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (tree == nullptr) return panels;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int index = 0; index < xcb_query_tree_children_length(tree); ++index) {
      if (server_->cardinals(children[index], "_NET_WM_PID") == std::vector<std::uint32_t>{std::uint32_t(::getpid())} &&
          frameOf(children[index])) {
        panels.push_back(children[index]);
      }
    }
    std::free(tree);
    return panels;
  }
  std::optional<wayfern::testing::ScreenFrame> frameOf(std::uint32_t window) const { return server_->frameOf(window); }

  // The screen as the X server shows it, from its screen file: an image of the root would give the
  // panel's ARGB window unblended. The file's name reaches the shell as an argument, never as script text.
  void screenshot(const char* variable) const {
    if (const char* shot = std::getenv(variable)) {
      (void)wayfern::testing::runOnDesktop(
          *session_, "/bin/sh",
          {"-c", "xwdtopnm \"$1\" 2>/dev/null | pnmtopng >\"$2\"", "screenshot",
           (session_->directory() / "Xvfb_screen0").string(), shot});
    }
  }

  template <typename T>
  T onMainLoop(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(GLibMainContextExecutor{}, std::move(operation));
    EXPECT_TRUE(wayfern::testing::runMainLoopUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60s));
    return result.get();
  }

  static inline platform::testing::DesktopSession* session_ = nullptr;
  static inline wayfern::testing::ServerView* server_ = nullptr;
  std::shared_ptr<CompanionApplicationLaunch> launch_;

 private:
  std::shared_ptr<CompanionActivationRequestFactory> factoryOver(const CompanionApplicationRuntime& runtime) {
    return std::make_shared<CompanionActivationRequestFactory>(CompanionActivationRequestFactory::Dependencies{
        .mainExecutor = GLibMainContextExecutor{},
        .clock = &systemClock_,
        .bindingStore = runtime.bindingStore().get(),
        .activationRegistry = runtime.activationRegistry().get(),
        .workspaceProvisioner = runtime.workspaceProvisioner(),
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
            .mainExecutor = GLibMainContextExecutor{}}),
        .makeComposerFocusRequest = [](std::int32_t) { return std::make_shared<MacOSConversationComposerFocusRequest>(); }});
  }
  xcb_connection_t* connection() {
    if (connection_ == nullptr) connection_ = xcb_connect(session_->displayName().c_str(), nullptr);
    return connection_;
  }

  xcb_connection_t* connection_ = nullptr;
  bool shutDown_ = false;
};

}  // namespace wayfern::companion_end_to_end
