// The coordinator over the real integration handle and service on real files in a temporary home; the
// store opener, which drives the desktop, answers as the test holds it.
#include "app/browser_integration/setup_coordinator/macos_conversation_browser_connection_setup_coordinator.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation.hpp"
#include "app/browser_integration/connection_setup/conversation_browser_store_navigation_scheduler.hpp"
#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"
#include "app/browser_integration/testing/integration_handle_context.hpp"
#include "app/browser_integration/testing/integration_service_fixture.hpp"
#include "app/browser_integration/testing/scripted_integration_service.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using Action = ConversationBrowserConnectionSetupAction;
using Distribution = CorvaneZurireviChromeDistribution;
using Handle = CorvaneZurireviBrowserIntegrationHandle;
using SetupFailure = ConversationBrowserConnectionSetupFailure;
using SetupResult = std::expected<void, SetupFailure>;
using Target = AgentRuntimeBrowserConnectionSetupTarget;
using StoreTarget = ConversationBrowserStoreOpenTarget;

constexpr std::string_view kChrome = "com.google.Chrome";
constexpr std::string_view kChromeForTesting = "com.google.chrome.for.testing";

AgentSubmissionSourceSnapshot companionOn(std::string_view bundleIdentifier, std::uint32_t windowID = 7) {
  return AgentSubmissionSourceSnapshot::companion({CompanionActivationID{foundation::Uuid::random()},
                                                   WindowIdentity{windowID, 4242}, "Browser",
                                                   std::string(bundleIdentifier)});
}

Target sourceChrome(std::string_view bundleIdentifier, std::uint32_t windowID = 7) {
  return {Target::SourceChrome{std::string(bundleIdentifier), windowID}};
}
const Target kGeneral{Target::General{}};

// Only the target is read.
AgentRuntimeBrowserConnectionSetupElicitation setupFor(Target target) {
  return {.setupID = "",
          .providerOperationDigest = "",
          .connectionInventoryDigest = "",
          .target = std::move(target),
          .turnID = AgentTurnID::initValidatingAppServerValue("turn-1").value(),
          .replyDeadline = std::nullopt,
          .userInteraction = true,
          .automaticConnectionEligible = false,
          .extensionNeedsEnabling = false};
}

// The store opener's port, answered at once or when the test says.
class HeldStoreOpener final : public ConversationBrowserStoreOpening {
 public:
  boost::asio::awaitable<SetupResult> open(StoreTarget target, ConversationBrowserStoreOpenContext) override {
    opened.push_back(std::move(target));
    if (!held) co_return answer;
    auto reply = std::make_shared<foundation::OneShot<SetupResult>>();
    waiting = reply;
    co_return co_await reply->wait();
  }
  boost::asio::awaitable<BrowserChromeInstallationEvidence> resolveOpenTarget(StoreTarget target) override {
    resolved.push_back(std::move(target));
    co_return BrowserChromeInstallationEvidence{"update_required", "Work", "1.0.4", "minimumVersion1.0.5",
                                                std::nullopt};
  }

  bool held = false;
  SetupResult answer;
  std::shared_ptr<foundation::OneShot<SetupResult>> waiting;
  std::vector<StoreTarget> opened;
  std::vector<StoreTarget> resolved;
};

class SetupCoordinatorTest : public ::testing::Test, protected testing::IntegrationHandleContext {
 protected:
  MacOSConversationBrowserConnectionSetupCoordinator coordinatorOver(
      std::shared_ptr<Handle> handle,
      CorvaneZurireviExtensionIdentifiers identifiers = CorvaneZurireviExtensionIdentifiers::ofBuild()) {
    return {std::move(handle), opener_, clock_, scheduler_, std::move(identifiers)};
  }

  // The liveness check the page would pass: a failure once `stopWith_` is set.
  ConversationBrowserSetupLivenessCheck liveness() {
    return [this]() -> boost::asio::awaitable<std::optional<SetupFailure>> {
      ++livenessChecks_;
      co_return stopWith_;
    };
  }
  std::future<SetupResult> perform(MacOSConversationBrowserConnectionSetupCoordinator& coordinator, Action action,
                                   Target target, AgentSubmissionSourceSnapshot source,
                                   std::chrono::milliseconds deadline = std::chrono::seconds(30),
                                   boost::asio::cancellation_slot slot = {}) {
    auto future = foundation::testing::futureOfAwaitable(
        io_.get_executor(),
        coordinator.perform(action, setupFor(std::move(target)), std::move(source), clock_.continuousNow() + deadline,
                            liveness()),
        slot);
    pump();
    return future;
  }
  bool manifestExists(Distribution distribution) const {
    return std::filesystem::exists(fixture_.store(distribution).destination().manifestPath);
  }
  std::expected<BrowserChromeInstallationEvidence, SetupFailure> installationEvidence(
      Target target, AgentSubmissionSourceSnapshot source) {
    auto future = foundation::testing::futureOfAwaitable(
        io_.get_executor(), coordinator_.installationEvidence(std::move(target), std::move(source)));
    pump();
    return future.get();
  }
  static bool ended(const std::future<SetupResult>& future) {
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  testing::IntegrationServiceFixture fixture_;
  std::shared_ptr<Handle> handle_ =
      handleOver(CorvaneZurireviBrowserIntegrationAccess::available(std::shared_ptr(fixture_.service())));
  ConversationBrowserStoreNavigationScheduler scheduler_{clock_};
  std::shared_ptr<HeldStoreOpener> opener_ = std::make_shared<HeldStoreOpener>();
  MacOSConversationBrowserConnectionSetupCoordinator coordinator_ = coordinatorOver(handle_);
  std::optional<SetupFailure> stopWith_;
  int livenessChecks_ = 0;
};

TEST(SetupRoute, TheTargetMustAgreeWithTheCompanionItCameFrom) {
  const auto exact = [](std::string_view bundle) {
    return StoreTarget{StoreTarget::ExactSourceChrome{{7, 4242, "Browser", std::string(bundle)}}};
  };
  const StoreTarget googleChrome{StoreTarget::GoogleChrome{}};
  const struct {
    const char* name;
    Target target;
    AgentSubmissionSourceSnapshot source;
    std::optional<Distribution> distribution;  // none: targetContextMismatch
    StoreTarget storeTarget;
  } cases[] = {
      {"general without a companion", kGeneral, AgentSubmissionSourceSnapshot::none(), Distribution::stable,
       googleChrome},
      {"general from a text editor", kGeneral, companionOn("org.xfce.mousepad"), Distribution::stable, googleChrome},
      {"general from Chrome", kGeneral, companionOn(kChrome), std::nullopt, googleChrome},
      {"general from Chrome for Testing", kGeneral, companionOn(kChromeForTesting), std::nullopt, googleChrome},
      {"the source Chrome window", sourceChrome(kChrome), companionOn(kChrome), Distribution::stable, exact(kChrome)},
      {"the source Chrome for Testing window", sourceChrome(kChromeForTesting), companionOn(kChromeForTesting),
       Distribution::chromeForTesting, exact(kChromeForTesting)},
      // The companion beside chromium names it as the desktop does.
      {"the source chromium window", sourceChrome(kChromeForTesting), companionOn("chromium"),
       Distribution::chromeForTesting, exact("chromium")},
      {"general from chromium", kGeneral, companionOn("chromium"), std::nullopt, googleChrome},
      {"chromium's window taken for Google Chrome's", sourceChrome(kChrome), companionOn("chromium"), std::nullopt,
       googleChrome},
      {"another window of the same Chrome", sourceChrome(kChrome, 8), companionOn(kChrome, 7), std::nullopt,
       googleChrome},
      {"Chrome spelled in lower case", sourceChrome("com.google.chrome"), companionOn("com.google.chrome"),
       std::nullopt, googleChrome},
      {"a source window of another browser", sourceChrome("org.mozilla.firefox"), companionOn("org.mozilla.firefox"),
       std::nullopt, googleChrome},
      {"a source window without a companion", sourceChrome(kChrome), AgentSubmissionSourceSnapshot::none(),
       std::nullopt, googleChrome},
  };
  for (const auto& c : cases) {
    const auto route = resolveSetupRoute(c.target, c.source);
    if (!c.distribution) {
      EXPECT_EQ(route.error(), SetupFailure::of(SetupFailure::Case::targetContextMismatch)) << c.name;
      continue;
    }
    ASSERT_TRUE(route.has_value()) << c.name;
    EXPECT_EQ(route->distribution, *c.distribution) << c.name;
    EXPECT_EQ(route->storeTarget.value, c.storeTarget.value) << c.name;
  }
}

TEST_F(SetupCoordinatorTest, InstallationEvidenceIsTheOpenersForTheRoutesStoreTarget) {
  EXPECT_EQ(installationEvidence(kGeneral, AgentSubmissionSourceSnapshot::none())->reason, "minimumVersion1.0.5");
  EXPECT_EQ(installationEvidence(kGeneral, companionOn(kChrome)).error().kind,
            SetupFailure::Case::targetContextMismatch);
  ASSERT_EQ(opener_->resolved.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<StoreTarget::GoogleChrome>(opener_->resolved[0].value));
}

TEST_F(SetupCoordinatorTest, ConnectRegistersTheRoutesManifestWithoutOpeningTheStore) {
  auto connected = perform(coordinator_, Action::connect, kGeneral, AgentSubmissionSourceSnapshot::none());
  pump([&] { return ended(connected); });
  ASSERT_TRUE(ended(connected));
  const auto result = settled(std::move(connected));
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().code());
  EXPECT_TRUE(manifestExists(Distribution::stable));
  EXPECT_FALSE(manifestExists(Distribution::chromeForTesting));
  EXPECT_TRUE(opener_->opened.empty());
  EXPECT_GE(livenessChecks_, 4);
}

TEST_F(SetupCoordinatorTest, InstallOpensTheStorePageFirstAndPreparesTheSourcesDistributionAfter) {
  opener_->held = true;
  auto installed =
      perform(coordinator_, Action::install, sourceChrome(kChromeForTesting), companionOn(kChromeForTesting));
  pump([&] { return opener_->waiting != nullptr; });
  ASSERT_EQ(opener_->opened.size(), 1u);
  const auto* exact = std::get_if<StoreTarget::ExactSourceChrome>(&opener_->opened[0].value);
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->source.windowID, 7u);
  EXPECT_EQ(exact->source.processID, 4242);
  EXPECT_EQ(scheduler_.owner().has_value(), true);
  EXPECT_FALSE(manifestExists(Distribution::chromeForTesting));

  opener_->waiting->resume(SetupResult{});
  pump([&] { return ended(installed); });
  ASSERT_TRUE(ended(installed));
  EXPECT_TRUE(settled(std::move(installed)).has_value());
  EXPECT_TRUE(manifestExists(Distribution::chromeForTesting));
  EXPECT_FALSE(manifestExists(Distribution::stable));
  EXPECT_FALSE(scheduler_.owner().has_value());
}

TEST_F(SetupCoordinatorTest, AStoreFailureOrARequestGoneDuringTheOpeningPreparesNothing) {
  const SetupFailure rejected{
      SetupFailure::Case::storeOpen, std::nullopt,
      ConversationBrowserStoreOpenFailure{ConversationBrowserStoreOpenFailure::Case::storeOpenRejected, std::nullopt}};
  const SetupFailure gone = SetupFailure::of(SetupFailure::Case::requestNoLongerActive);
  const struct {
    const char* name;
    SetupResult openerAnswer;
    std::optional<SetupFailure> livenessAfterOpening;
    SetupFailure expected;
  } cases[] = {
      {"the opener's failure", std::unexpected(rejected), std::nullopt, rejected},
      {"the request gone while the page opened", SetupResult{}, gone, gone},
  };
  for (const auto& c : cases) {
    opener_->held = true;
    stopWith_.reset();
    auto updated = perform(coordinator_, Action::update, kGeneral, AgentSubmissionSourceSnapshot::none());
    pump([&] { return opener_->waiting != nullptr; });
    ASSERT_NE(opener_->waiting, nullptr) << c.name;
    stopWith_ = c.livenessAfterOpening;
    opener_->waiting->resume(c.openerAnswer);
    opener_->waiting.reset();
    pump([&] { return ended(updated); });
    ASSERT_TRUE(ended(updated)) << c.name;
    EXPECT_EQ(settled(std::move(updated)).error(), c.expected) << c.name;
    EXPECT_FALSE(manifestExists(Distribution::stable)) << c.name;
  }
}

TEST_F(SetupCoordinatorTest, AnIntegrationThatExpectsNoOrAnotherExtensionNeverPreparesTheConnection) {
  auto service = std::make_shared<testing::ScriptedIntegrationService>();
  auto noExtension = coordinatorOver(handleOver(CorvaneZurireviBrowserIntegrationAccess::available(service)));
  auto unavailable = perform(noExtension, Action::connect, kGeneral, AgentSubmissionSourceSnapshot::none());
  EXPECT_EQ(settled(std::move(unavailable)).error(), SetupFailure::of(SetupFailure::Case::storeArtifactUnavailable));
  EXPECT_EQ(service->registrations, 0);

  // The catalog built with the built-in id differs from the one the integration expects.
  auto otherExtension = coordinatorOver(handle_, {.developmentTest = "", .production = std::string(32, 'b')});
  auto other = perform(otherExtension, Action::install, kGeneral, AgentSubmissionSourceSnapshot::none());
  EXPECT_EQ(settled(std::move(other)).error(), SetupFailure::of(SetupFailure::Case::storeArtifactUnavailable));
  EXPECT_TRUE(opener_->opened.empty());
  EXPECT_FALSE(manifestExists(Distribution::stable));
}

TEST_F(SetupCoordinatorTest, TheHandlesFailuresBecomeIntegrationFailuresWithTheirCodes) {
  // Another program's manifest where ours belongs.
  const std::filesystem::path foreign = fixture_.store(Distribution::stable).destination().manifestPath;
  std::filesystem::create_directories(foreign.parent_path());
  foundation::testing::writeTestFile(foreign, "{}");
  auto inProgress = std::make_shared<testing::ScriptedIntegrationService>();
  inProgress->extensionStatus = {CorvaneZurireviExtensionStatus::Expected{
      {.extensionID = CorvaneZurireviExtensionIdentifiers::ofBuild().production}}};
  inProgress->registrationFailure = CorvaneZurireviBrowserIntegrationFailure::operationInProgress();
  auto stableOnly = fixture_.allStores();
  stableOnly.erase(Distribution::chromeForTesting);

  const struct {
    const char* name;
    std::shared_ptr<Handle> handle;
    Target target;
    AgentSubmissionSourceSnapshot source;
    std::string code;
  } cases[] = {
      {"a foreign manifest", handle_, kGeneral, AgentSubmissionSourceSnapshot::none(),
       "nativeMessagingForeignManifestConflict"},
      {"no composed integration",
       handleOver(CorvaneZurireviBrowserIntegrationAccess::unavailable("browserIntegrationStorageUnavailable")),
       kGeneral, AgentSubmissionSourceSnapshot::none(), "corvaneZurireviCompositionUnavailable"},
      {"an operation in progress in the integration",
       handleOver(CorvaneZurireviBrowserIntegrationAccess::available(inProgress)), kGeneral,
       AgentSubmissionSourceSnapshot::none(), "corvaneZurireviBrowserOperationInProgress"},
      {"no store for the distribution",
       handleOver(CorvaneZurireviBrowserIntegrationAccess::available(std::shared_ptr(fixture_.service(stableOnly)))),
       sourceChrome(kChromeForTesting), companionOn(kChromeForTesting), "corvaneZurireviBrowserTargetUnavailable"},
  };
  for (const auto& c : cases) {
    auto coordinator = coordinatorOver(c.handle);
    const auto result = settled(perform(coordinator, Action::connect, c.target, c.source));
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().kind, SetupFailure::Case::integration) << c.name;
    EXPECT_EQ(result.error().code(), c.code) << c.name;
  }
  EXPECT_EQ(foundation::testing::readTestFile(foreign), "{}");
}

TEST_F(SetupCoordinatorTest, ADeadlinePassingInTheHandlesQueueEndsTheSetupAndLeavesTheHandleAsItWas) {
  auto earlier = holdSlot(*handle_, Distribution::stable);
  const auto operationBefore = handle_->operation();
  ASSERT_TRUE(operationBefore.has_value());

  auto connect = perform(coordinator_, Action::connect, kGeneral, AgentSubmissionSourceSnapshot::none(),
                         std::chrono::milliseconds(120));
  advance(std::chrono::milliseconds(100));
  EXPECT_FALSE(ended(connect));
  advance(std::chrono::milliseconds(50));
  ASSERT_TRUE(ended(connect));
  EXPECT_EQ(settled(std::move(connect)).error(), SetupFailure::of(SetupFailure::Case::deadlineExceeded));
  EXPECT_EQ(handle_->operation(), operationBefore);
  EXPECT_TRUE(handle_->operationWaiters().empty());
  EXPECT_FALSE(manifestExists(Distribution::stable));

  // A setup cancelled while it waits ends as cancelled, and the earlier one goes on.
  boost::asio::cancellation_signal cancel;
  auto cancelled = perform(coordinator_, Action::connect, kGeneral, AgentSubmissionSourceSnapshot::none(),
                           std::chrono::seconds(30), cancel.slot());
  cancel.emit(boost::asio::cancellation_type::terminal);
  advance(std::chrono::milliseconds(50));
  ASSERT_TRUE(ended(cancelled));
  EXPECT_EQ(settled(std::move(cancelled)).error(), SetupFailure::of(SetupFailure::Case::cancelled));

  earlier.release->resume(std::expected<void, SetupFailure>{});
  EXPECT_TRUE(settled(std::move(earlier.result)).has_value());
  EXPECT_TRUE(manifestExists(Distribution::stable));
}

TEST_F(SetupCoordinatorTest, APassedDeadlineOrAGoneRequestStopsTheSetupBeforeTheHandle) {
  auto late = perform(coordinator_, Action::connect, kGeneral, AgentSubmissionSourceSnapshot::none(),
                      std::chrono::milliseconds(0));
  EXPECT_EQ(settled(std::move(late)).error(), SetupFailure::of(SetupFailure::Case::deadlineExceeded));
  stopWith_ = SetupFailure::of(SetupFailure::Case::requestNoLongerActive);
  auto gone = perform(coordinator_, Action::install, kGeneral, AgentSubmissionSourceSnapshot::none());
  EXPECT_EQ(settled(std::move(gone)).error(), *stopWith_);
  EXPECT_FALSE(handle_->snapshot().has_value());
  EXPECT_TRUE(opener_->opened.empty());
}

}  // namespace
}  // namespace wayfern
