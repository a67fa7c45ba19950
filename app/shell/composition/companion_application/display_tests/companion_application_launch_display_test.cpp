// The companion layer as the application launches it, on a desktop of the test's own (Xvfb, openbox,
// the accessibility bus) with GTK open on it: the desktop opens, the shared sources and the runtime are
// composed over it, and termination's shutdown ends it; a package without a service environment runs
// without companions.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_tools/companion_successor/companion_successor_attachment_relay.hpp"
#include "app/companion/activation_requests/companion_activation_request_factory.hpp"
#include "app/companion/runtime/testing/application_bundle.hpp"
#include "app/computer_use/observation/liveness/target_window_liveness.hpp"
#include "app/conversation/first_message/coordinator/bus_thread_adoption_leases.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "app/shell/composition/companion_application/companion_application_launch.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/testing/gtk_desktop_session.hpp"
#include "platform/main_loop/main_context.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using companion_runtime_testing::bundleWith;

// The successor attachments here never get as far as a page.
class NoPages final : public CompanionConversationItemBuilding {
 public:
  std::shared_ptr<CompanionConversationItem> makeInitialItem(const CompanionConversationItemContext&,
                                                             const std::optional<ThreadID>&,
                                                             std::optional<CompanionConversationFirstMessage>) override {
    ADD_FAILURE() << "a page was asked for";
    return nullptr;
  }
  std::shared_ptr<CompanionConversationItemMaking> makeSwitchItems(const CompanionConversationItemContext&) override {
    ADD_FAILURE() << "switch pages were asked for";
    return nullptr;
  }
};

class CompanionApplicationLaunchDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto session = platform::testing::startGtkDesktopSession({});
    ASSERT_TRUE(session) << session.error();
    session_ = session->release();
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void TearDown() override {
    launch_.reset();
    platform::testing::runMainLoopUntil([] { return false; }, 100ms);
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  void launch(std::optional<std::string> environment, bool withPages = false) {
    create(std::move(environment), withPages);
    launch_->start();
    ASSERT_TRUE(platform::testing::runMainLoopUntil([this] { return launch_->service().has_value(); }, 30s))
        << "the companion layer was never composed";
  }
  void create(std::optional<std::string> environment, bool withPages = false) {
    launch_ = CompanionApplicationLaunch::create(
        {.mainExecutor = GLibMainContextExecutor{},
         .desktop = testing::x11DesktopOptionsFor(*session_, platform::runOnMainContext),
         .sessionBusAddress = session_->sessionBusAddress(),
         .bundle = bundleWith(std::move(environment)),
         .fileManager = platform::ApplicationLocations(
             platform::Environment::of({{"XDG_DATA_HOME", dataHome_.path().string()}})),
         .actorExecutor = GLibMainContextExecutor{},
         .settingsExecutor = GLibMainContextExecutor{},
         // Without pages no request factory and no successor coordinator are built.
         .makeRequestFactory = withPages ? CompanionApplicationLaunch::Options::RequestFactoryMaking(
                                               [this](const CompanionApplicationRuntime& runtime) { return factoryOver(runtime); })
                                         : nullptr,
         .log = [this](const std::string& line) { logged_.push_back(line); },
         .clock = &clock_,
         .blocking = &blocking_});
    launch_->whenComposed([this](const CompanionApplicationService&) { ++composedCalls_; });
  }
  std::shared_ptr<CompanionActivationRequestFactory> factoryOver(const CompanionApplicationRuntime& runtime) {
    return std::make_shared<CompanionActivationRequestFactory>(CompanionActivationRequestFactory::Dependencies{
        .mainExecutor = GLibMainContextExecutor{},
        .clock = &clock_,
        .bindingStore = runtime.bindingStore().get(),
        .activationRegistry = runtime.activationRegistry().get(),
        .workspaceProvisioner = runtime.workspaceProvisioner(),
        .blocking = &blocking_,
        .adoptionLeases = std::make_shared<BusThreadAdoptionLeases>(std::weak_ptr<AgentRuntimeBus>()),
        .historyCatalog = nullptr,
        .historyListChanges = nullptr,
        .updates = nullptr,
        .settingsPresentation = nullptr,
        .items = std::make_shared<NoPages>(),
        .makeComposerFocusRequest = {}});
  }
  template <typename T>
  T onMainLoop(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(GLibMainContextExecutor{}, std::move(operation));
    EXPECT_TRUE(platform::testing::runMainLoopUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10s));
    return result.get();
  }
  std::vector<CompanionApplicationShutdownItem> shutDown() { return onMainLoop(launch_->shutDown()); }

  static inline platform::testing::DesktopSession* session_ = nullptr;
  foundation::testing::TemporaryDirectory dataHome_;
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
  std::vector<std::string> logged_;
  int composedCalls_ = 0;
  std::shared_ptr<CompanionApplicationLaunch> launch_;
};

TEST_F(CompanionApplicationLaunchDisplayTest, ComposesTheRuntimeOverTheDesktopAndEndsItAtTermination) {
  launch("production");
  const auto* runtime = launch_->service()->runtime();
  ASSERT_NE(runtime, nullptr) << launch_->service()->failure()->describe();
  EXPECT_EQ(composedCalls_, 1);
  EXPECT_EQ((*runtime)->bindingStore()->fileURL(),
            dataHome_.path() / "Corvane Talvo" / "Windowing" / "thread-window-bindings-v1.json");
  // The browser side reads the same desktop: its accessibility client and the retained observations.
  EXPECT_NE(launch_->desktop(), nullptr);
  EXPECT_NE(launch_->accessibility(), nullptr);
  EXPECT_NE(launch_->observationSource(), nullptr);

  EXPECT_EQ(shutDown(), std::vector<CompanionApplicationShutdownItem>{});
  EXPECT_TRUE((*runtime)->activationController()->applicationShutdownIsInProgress());
  // A second termination finds nothing more to do.
  EXPECT_EQ(shutDown(), std::vector<CompanionApplicationShutdownItem>{});
}

TEST_F(CompanionApplicationLaunchDisplayTest, RunsWithoutCompanionsWhenThePackageNamesNoServiceEnvironment) {
  launch(std::nullopt);
  EXPECT_EQ(launch_->service()->failure(),
            &std::get<CompanionApplicationService::unavailable>(launch_->service()->value));
  EXPECT_EQ(*launch_->service()->failure(),
            CompanionApplicationCompositionFailure::storageLocation(MacOSCompanionStorageLocationFailure::corvaneEnvironmentMissing()));
  // The desktop opened all the same, so the browser side still has it.
  EXPECT_NE(launch_->accessibility(), nullptr);
  EXPECT_NE(launch_->observationSource(), nullptr);
  EXPECT_EQ(logged_, std::vector<std::string>{"unavailable: companionApplication (storageLocation: corvaneEnvironmentMissing)"});
  EXPECT_EQ(shutDown(), std::vector<CompanionApplicationShutdownItem>{});
}

// The agent runtime's liveness check is made with the launch, before the desktop opens: a window the
// companions saw close is closed at once; another cannot be read yet, which counts as no accessibility.
TEST_F(CompanionApplicationLaunchDisplayTest, TheLivenessCheckReadsTheClosedWindowProofsFromTheStart) {
  create("production");
  const WindowIdentity closed{4242, 4343};
  const WindowIdentity unknown{4244, 4343};
  ASSERT_TRUE(onMainLoop(launch_->closedWindowProofs()->recordClosedWindowProof(closed)).has_value());

  EXPECT_EQ(onMainLoop(launch_->targetWindowLiveness()->execute(closed)), ComputerTargetWindowLivenessOutcome(false));
  const auto unread = onMainLoop(launch_->targetWindowLiveness()->execute(unknown));
  ASSERT_TRUE(unread && !unread->has_value());
  EXPECT_EQ(unread->error().kind, ComputerTargetWindowLivenessFailure::Case::closureAccessibilityPermissionDenied);
}

// The successor tool's relay, attached as the agent runtime is composed, reaches the successor coordinator
// once the runtime is: before, it answers that the companion is unavailable; after, the coordinator
// answers for itself (here: no such window on the desktop).
TEST_F(CompanionApplicationLaunchDisplayTest, TheSuccessorToolReachesTheCoordinatorOnceTheRuntimeIsComposed) {
  create("production", true);
  const auto relay =
      std::make_shared<CompanionSuccessorAttachmentRelay>(GLibMainContextExecutor{}, launch_->targetWindowLiveness());
  launch_->attachSuccessorRelay(relay);
  const CompanionSuccessorAttachmentRequest request{
      .scope = {.runtimeGeneration = testing::kGeneration, .threadID = testing::thread("thr_1"), .turnID = testing::turn("turn_1")},
      .windowID = 0x7ffffff0,
      .dynamicToolCallID = *AgentDynamicToolCallID::make("call_1")};
  EXPECT_EQ(onMainLoop(relay->execute(request)), std::unexpected(CompanionSuccessorAttachmentExecutionFailure::unavailable()));

  launch_->start();
  ASSERT_TRUE(platform::testing::runMainLoopUntil([this] { return launch_->service().has_value(); }, 30s));
  ASSERT_NE(launch_->requestFactory(), nullptr);
  platform::testing::runMainLoopUntil([] { return false; }, 200ms);

  const auto answered = onMainLoop(relay->execute(request));
  ASSERT_FALSE(answered.has_value());
  EXPECT_TRUE(std::holds_alternative<CompanionAgentSuccessorActivationFailure>(answered.error().value));
}

}  // namespace
}  // namespace wayfern
