// The application model over the composed runtime: the bus made by composeAgentRuntime, the stand-in
// runtime as the package's app-server over real pipes, and the model's waits on the virtual clock.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/account/native_sign_in/testing/sign_in_page_player.hpp"
#include "app/runtime_composition/testing/composition_fixture.hpp"
#include "app/agent_runtime/process/home/macos_vaded_app_server_ownership.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/home_settings/settings_presentation/system_locale.hpp"
#include "app/shell/model/app_model.hpp"
#include "app/shell/model/runtime_home_ownership.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Launch = AgentRuntimeLaunchState::Case;

class IgnoredAppearance final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme) override {}
};

// Plays the web sign-in page as the browser would, answering with the callback link, which it hands to
// the test: the test opens it in the application as the desktop would for another program.
class SignInLinkCatcher final : public DesktopURLOpening {
 public:
  boost::asio::awaitable<bool> openURL(std::string url) override {
    const bool opened = co_await player_.openURL(std::move(url));
    link_.set_value(player_.deepLink);
    co_return opened;
  }
  std::string link() {
    if (linkFuture_.wait_for(foundation::testing::kWaitLimit) != std::future_status::ready) throw std::runtime_error("the sign-in page never opened");
    return linkFuture_.get();
  }

 private:
  testing::SignInPagePlayer player_{testing::SignInPagePlayer::Answer::deepLink,
                                    stand_ins::AccountServiceStandIn::webBaseURL(), "callback-token-0123456789"};
  std::promise<std::string> link_;
  std::future<std::string> linkFuture_ = link_.get_future();
};

class AppModelTest : public testing::CompositionFixture {
 protected:
  ~AppModelTest() override {
    if (model_) await(model_->stopAgentRuntime());
    bus_.reset();
  }

  // An account service over the account service stand-in, with a credential stored unless `signInPage`
  // is given (a sign-in then opens it), and the catalog service over the packaged catalog.
  void composeAccountAndCatalog(std::shared_ptr<DesktopURLOpening> signInPage = nullptr) {
    accountService_.emplace();
    auto keychain = std::make_shared<platform::SimulatedKeychain>();
    auto store = std::make_shared<MacOSCorvaneCredentialStore>(keychain, std::string(kCorvaneCredentialProductionAccount));
    if (!signInPage) {
      ASSERT_TRUE(store->saveCredential({"stored-access-token", std::nullopt, std::nullopt, std::nullopt}));
    }
    MacOSCorvaneClientIdentity identity = MacOSCorvaneClientIdentity::production();
    identity.webBaseURL = stand_ins::AccountServiceStandIn::webBaseURL();
    auto client = std::make_shared<MacOSCorvaneAPIClient>(io_.get_executor(), identity, "1.0.0",
                                                          testing::sessionReaching(*accountService_));
    auto broker = std::make_shared<MacOSCorvaneCredentialBroker>(io_.get_executor(), store, client);
    auto deviceStore =
        std::make_shared<MacOSCorvaneDeviceIdentifierStore>(keychain, std::string(kCorvaneDeviceIdentifierProductionAccount));
    auto authenticator = std::make_shared<MacOSCorvaneNativeAuthenticator>(
        io_.get_executor(),
        MacOSCorvaneNativeAuthenticator::Dependencies{identity, client, broker, deviceStore, signInPage, &clock_});
    authenticator_ = authenticator;
    accounts_ = {CorvaneAccountService::create(io_.get_executor(), {client, authenticator, broker, deviceStore})};
    catalog_ = CorvaneModelCatalogBootstrap::from(CorvaneServiceEnvironment::production, std::nullopt, std::nullopt,
                                                  resourceRoot())
                   .make(io_.get_executor(), blocking_);
  }
  std::size_t userInfoRequests() const {
    return accountService_->requestsFor(stand_ins::AccountServiceStandIn::kUserInfoPath).size();
  }
  void waitForUserInfoRequests(std::size_t count) {
    (void)foundation::testing::eventually([&] { return userInfoRequests() >= count; });
    ASSERT_EQ(userInfoRequests(), count);
  }

  // Composes the runtime (or takes `unavailable`) and makes the model; nothing starts yet.
  // With `watchRelease`, the lock file's release wakes the ownership wait.
  void makeModel(std::optional<AgentRuntimeCompositionFailure> unavailable = std::nullopt, bool watchRelease = false) {
    AgentRuntimeService service;
    if (unavailable) {
      service.value = *unavailable;
    } else {
      service = composeAgentRuntime(inputs()).service;
      bus_ = service.bus();
    }
    const auto main = boost::asio::make_strand(io_.get_executor());
    auto presentation = WayfernSettingsPresentationModel::create(
        main, WayfernSettingsAccess::unavailable({}), std::make_shared<IgnoredAppearance>(),
        std::make_shared<EnvironmentSystemLocale>(platform::Environment::of({})));
    const auto home = this->home();
    model_ = AppModel::create(
        main,
        {.agentRuntime = std::move(service),
         .runtimeHomeOwnership = [home] {
           return isRuntimeHomeHeldElsewhere(home, MacOSProcessIdentityInspector(std::make_shared<testing::ChildrenOfThisProcess>()));
         },
         .runtimeHomeRelease = watchRelease ? AppModel::RuntimeHomeReleaseWatch([home] { return watchRuntimeHomeRelease(home); })
                                            : nullptr,
         .settingsPresentation = presentation,
         .mascotVisibility = mascotVisibility_,
         .account = {.access = accounts_, .modelCatalog = catalog_, .signInCallbacks = authenticator_}},
        {.clock = &clock_, .blockingExecutor = &blocking_, .reportAgentRuntimeFailure = [this](const VadedAppServerFailure& f) {
           std::lock_guard lock(mutex_);
           reported_.push_back(f);
         }});
    await(model_->observeAgentRuntimeLaunchState([this](const AgentRuntimeLaunchState& state) {
      std::lock_guard lock(mutex_);
      seen_.push_back(state);
      changed_.notify_all();
    }));
  }

  // Waits until the model has shown `count` states in all; the cases shown since `from`.
  std::vector<Launch> statesUntil(std::size_t count, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, foundation::testing::kWaitLimit, [&] { return seen_.size() >= count; })) {
      std::string shown;
      for (const auto& state : seen_) shown += state.plainText() + " ";
      throw std::runtime_error("the model showed only: " + shown);
    }
    std::vector<Launch> cases;
    for (std::size_t index = from; index < seen_.size(); ++index) cases.push_back(seen_[index].kind());
    return cases;
  }
  AgentRuntimeLaunchState last() {
    std::lock_guard lock(mutex_);
    return seen_.back();
  }
  std::size_t reportCount() {
    std::lock_guard lock(mutex_);
    return reported_.size();
  }
  std::size_t shownCount() {
    std::lock_guard lock(mutex_);
    return seen_.size();
  }
  std::int32_t runningProcess() { return last().identity()->processIdentifier; }

  testing::IdleReportingQueue idleBefore_;
  std::optional<stand_ins::AccountServiceStandIn> accountService_;
  CorvaneAccountAccess accounts_{CorvaneAccountCompositionFailure::environmentConfigurationMissing()};
  CorvaneModelCatalogAccess catalog_{CorvaneModelCatalogCompositionFailure::environmentUnavailable};
  std::shared_ptr<MacOSCorvaneNativeAuthenticator> authenticator_;
  std::shared_ptr<MascotVisibilityPreferenceModel> mascotVisibility_;  // none unless a test gives one
  std::shared_ptr<AppModel> model_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<AgentRuntimeLaunchState> seen_;
  std::vector<VadedAppServerFailure> reported_;
};

TEST_F(AppModelTest, StartShowsReadyPhaseThenStartsTheRuntimeAndStopLeavesNoProcess) {
  makeModel();
  await(model_->start());
  EXPECT_EQ(await(model_->phase()), AppPhase::ready);
  EXPECT_EQ(statesUntil(3), (std::vector{Launch::notStarted, Launch::starting, Launch::ready}));
  const auto process = runningProcess();
  await(model_->start());  // a second start does nothing
  EXPECT_EQ(await(model_->stopAgentRuntime()), std::nullopt);
  EXPECT_EQ(statesUntil(5, 3), (std::vector{Launch::stopping, Launch::stopped}));
  EXPECT_NE(::kill(process, 0), 0) << "the runtime process still runs";
  EXPECT_EQ(reportCount(), 0u);
}

TEST_F(AppModelTest, ARuntimeThatDiesRestartsOnceButNotWithinTwoSecondsOfARecovery) {
  makeModel();
  await(model_->start());
  statesUntil(3);
  // An ordinary start that later fails is restarted at once.
  ASSERT_EQ(::kill(runningProcess(), SIGKILL), 0);
  EXPECT_EQ(statesUntil(6, 3), (std::vector{Launch::failed, Launch::starting, Launch::ready}));
  EXPECT_EQ(reportCount(), 1u);
  // Failing again before two seconds have passed since that recovery: left failed.
  clock_.advance(1900ms);
  ASSERT_EQ(::kill(runningProcess(), SIGKILL), 0);
  EXPECT_EQ(statesUntil(7, 6), (std::vector{Launch::failed}));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(last().kind(), Launch::failed) << "restarted within the guard";
  EXPECT_EQ(reportCount(), 2u);
  // The user's restart recovers; two seconds after it, a failure is restarted again.
  await(model_->startAgentRuntimeIfIdle());
  EXPECT_EQ(last().kind(), Launch::ready);
  clock_.advance(2s);
  // Counted before the kill: the model may show the failure before this thread reads its count.
  const auto count = shownCount();
  ASSERT_EQ(::kill(runningProcess(), SIGKILL), 0);
  EXPECT_EQ(statesUntil(count + 3, count), (std::vector{Launch::failed, Launch::starting, Launch::ready}));
}

TEST_F(AppModelTest, TheRecoveryRequestHandlerOfAStartRecoversTheRuntimeWhileTheModelExists) {
  makeModel();
  EXPECT_FALSE(await(model_->recoveryRequestHandler())) << "a handler before any start";
  await(model_->start());
  statesUntil(3);
  const auto handler = await(model_->recoveryRequestHandler());
  ASSERT_TRUE(handler);
  // Ready: nothing to recover.
  await(handler());
  EXPECT_EQ(shownCount(), 3u);
  EXPECT_EQ(await(model_->stopAgentRuntime()), std::nullopt);
  // Returns once the recovery start has ended.
  await(handler());
  EXPECT_EQ(statesUntil(7, 5), (std::vector{Launch::starting, Launch::ready}));
  EXPECT_EQ(await(model_->stopAgentRuntime()), std::nullopt);
  const std::weak_ptr<AppModel> weak = model_;
  model_.reset();
  ASSERT_TRUE(weak.expired()) << "the handler keeps the model alive";
  await(handler());  // the model is gone: nothing happens
}

TEST_F(AppModelTest, AHomeHeldElsewhereIsWaitedOutEveryTwoHundredMilliseconds) {
  std::filesystem::create_directories(home());
  MacOSVadedAppServerOwnership other(home());
  ASSERT_TRUE(other.acquireLock());
  makeModel();
  await(model_->start());
  EXPECT_EQ(statesUntil(3), (std::vector{Launch::notStarted, Launch::starting, Launch::failed}));
  EXPECT_EQ(last(), AgentRuntimeLaunchState::failed(VadedAppServerFailure::ownershipHeldByActiveApplication()));
  // Still held: the wait looks again after each interval and the failure stays shown.
  advanceOnceSleeping(1, 200ms);
  advanceOnceSleeping(1, 199ms);
  EXPECT_EQ(last().kind(), Launch::failed);
  other.release();
  advanceOnceSleeping(1, 1ms);
  EXPECT_EQ(statesUntil(5, 3), (std::vector{Launch::starting, Launch::ready}));
}

TEST_F(AppModelTest, AHomeLetGoElsewhereEndsTheWaitWithoutWaitingForTheNextLook) {
  std::filesystem::create_directories(home());
  MacOSVadedAppServerOwnership other(home());
  ASSERT_TRUE(other.acquireLock());
  makeModel(std::nullopt, true);
  await(model_->start());
  EXPECT_EQ(statesUntil(3), (std::vector{Launch::notStarted, Launch::starting, Launch::failed}));
  // The interval's look opens the lock file itself, which must not count as a release.
  advanceOnceSleeping(1, 200ms);
  awaitSleepersDueWithin(1, 200ms);
  EXPECT_EQ(last().kind(), Launch::failed) << "still held at the interval's look";
  // The clock stays where it is: only the release can wake the wait now.
  other.release();
  EXPECT_EQ(statesUntil(5, 3), (std::vector{Launch::starting, Launch::ready}));
}

TEST_F(AppModelTest, TerminationPreparationStopsEveryRestartDecision) {
  makeModel();
  await(model_->prepareForTermination());
  await(model_->start());
  await(model_->startAgentRuntimeIfIdle());
  await(model_->resumeAgentRuntimeIfNeeded());
  EXPECT_EQ(statesUntil(1), (std::vector{Launch::notStarted}));
  EXPECT_TRUE(await(model_->isPreparingForApplicationTermination()));
}

// The windows read the shortcut's state from the model, which keeps the controller's last report and
// announces only a different one.
TEST_F(AppModelTest, TheShortcutStateIsTheLastReportAndOnlyADifferentOneIsAnnounced) {
  using Shortcut = CompanionGlobalShortcutState;
  makeModel(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable());
  ASSERT_TRUE(model_->globalShortcutState());
  auto& shortcut = *model_->globalShortcutState();
  EXPECT_EQ(shortcut.state(), Shortcut::notStarted());
  int notices = 0;
  const auto token = shortcut.addObserver([&] { ++notices; });
  const struct {
    Shortcut reported;
    int notices;
  } reports[] = {{Shortcut::permissionRequired(WayfernGlobalShortcut::doubleShift), 1},
                 {Shortcut::permissionRequired(WayfernGlobalShortcut::doubleShift), 1},
                 {Shortcut::monitoring(WayfernGlobalShortcut::doubleShift), 2},
                 {Shortcut::monitoring(WayfernGlobalShortcut::doubleCommand), 3}};
  for (const auto& report : reports) {
    shortcut.store(report.reported);
    EXPECT_EQ(shortcut.state(), report.reported);
    EXPECT_EQ(notices, report.notices);
  }
  shortcut.removeObserver(token);
  shortcut.store(Shortcut::notStarted());
  EXPECT_EQ(notices, 3);
}

TEST_F(AppModelTest, AnUncomposedRuntimeStaysUnavailableThroughStartAndStop) {
  makeModel(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable());
  await(model_->start());
  EXPECT_EQ(statesUntil(2), (std::vector{Launch::notStarted, Launch::unavailable}));
  EXPECT_EQ(await(model_->stopAgentRuntime()), std::nullopt);
  await(model_->startAgentRuntimeIfIdle());
  EXPECT_EQ(await(model_->agentRuntimeLaunchState()).kind(), Launch::unavailable);
}

TEST_F(AppModelTest, ARemovedOrEndedLaunchStateObserverIsNotCalledAgain) {
  makeModel(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable());
  std::atomic<int> removedCalls = 0;
  std::atomic<int> endedCalls = 0;
  const auto token = await(model_->addAgentRuntimeLaunchStateObserver([&](const AgentRuntimeLaunchState&) { ++removedCalls; }));
  std::promise<void> registered;
  auto observation = std::make_unique<AgentRuntimeLaunchStateObservation>();
  auto observing = foundation::testing::futureOfAwaitable(
      io_.get_executor(), model_->observeAgentRuntimeLaunchState(
                              [&](const AgentRuntimeLaunchState&) {
                                if (++endedCalls == 1) registered.set_value();
                              },
                              *observation));
  ASSERT_EQ(registered.get_future().wait_for(foundation::testing::kWaitLimit), std::future_status::ready);
  EXPECT_EQ(await(model_->agentRuntimeLaunchStateObserverCount()), 3U) << "the fixture's, then these two";
  EXPECT_EQ(removedCalls, 1) << "the current state at once";

  await(model_->removeAgentRuntimeLaunchStateObserver(token));
  observation.reset();
  ASSERT_EQ(observing.wait_for(foundation::testing::kWaitLimit), std::future_status::ready) << "the observation ends with its holder";
  observing.get();
  EXPECT_EQ(await(model_->agentRuntimeLaunchStateObserverCount()), 1U);

  await(model_->start());
  EXPECT_EQ(statesUntil(2), (std::vector{Launch::notStarted, Launch::unavailable}));
  EXPECT_EQ(removedCalls, 1);
  EXPECT_EQ(endedCalls, 1);
}

TEST_F(AppModelTest, TheStartBeginsFollowingTheMascotVisibility) {
  mascotVisibility_ = MascotVisibilityPreferenceModel::create(io_.get_executor(), WayfernSettingsAccess::unavailable({}), {});
  makeModel(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable());
  EXPECT_FALSE(mascotVisibility_->failureCode());
  await(model_->start());
  EXPECT_EQ(mascotVisibility_->failureCode(), "settingsCompositionUnavailable");
}

// Events and crash reports are filed under the account the model observes, from the service over HTTP.
TEST_F(AppModelTest, TheObservedAccountBecomesTheIdentityOfAnalyticsAndCrashReports) {
  testing::ScopedRecordingClient client;
  composeAccountAndCatalog();
  makeModel(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable());
  await(model_->start());
  ASSERT_TRUE(foundation::testing::eventually(
      [&] { return await(model_->corvaneAccountState()).kind() == CorvaneAccountState::Case::ready; }));
  await(model_->stopCorvaneModelCatalog());
  await(model_->stopCorvaneAccountObservation());
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));

  const auto calls = client->calls();
  const auto has = [&](const testing::ClientCall& call) { return std::ranges::find(calls, call) != calls.end(); };
  EXPECT_TRUE(has(testing::UserIDSet{"user-1"}));
  EXPECT_TRUE(has(testing::CrashUserIDSet{"user-1"}));
  EXPECT_TRUE(has(testing::UserPropertySet{"membership_plan", "Pro"}));
  EXPECT_TRUE(has(testing::UserPropertySet{"membership_category", "paid"}));
  const auto events = client->callsOf<testing::LoggedEvent>();
  EXPECT_EQ(std::ranges::count_if(events, [](const auto& event) { return event.name == "membership_observed"; }), 1);
}

TEST_F(AppModelTest, TheAccountRefreshesAtLaunchThenAtMostOnceEveryTwoSecondsOfWindowActivations) {
  composeAccountAndCatalog();
  makeModel(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable());
  std::vector<CorvaneAccountState::Case> shown;
  await(model_->observeCorvaneAccountState([&](const CorvaneAccountState& state) { shown.push_back(state.kind()); }));
  // Before the launch is ready a window activation does nothing, not even spend the throttle.
  await(model_->refreshCorvaneAccountOnWindowActivation());
  await(model_->start());
  const auto waitForReadyAccount = [&] {
    (void)foundation::testing::eventually([&] { return await(model_->corvaneAccountState()).kind() == CorvaneAccountState::Case::ready; });
    ASSERT_EQ(await(model_->corvaneAccountState()).kind(), CorvaneAccountState::Case::ready);
  };
  // A refresh's task gives its slot back a moment after its request, on its own time; an activation admitted
  // before that refreshes nothing but spends the admission, so such a try waits out the interval and again.
  const auto activationRefreshes = [&](std::size_t requests) {
    return foundation::testing::eventually([&] {
      await(model_->refreshCorvaneAccountOnWindowActivation());
      if (foundation::testing::eventually([&] { return userInfoRequests() >= requests; }, 1s)) return true;
      clock_.advance(2s);
      return false;
    });
  };
  waitForUserInfoRequests(1);
  waitForReadyAccount();
  EXPECT_TRUE(std::holds_alternative<CorvaneModelCatalogState::Ready>(await(model_->corvaneModelCatalogState()).value));

  ASSERT_TRUE(activationRefreshes(2));
  waitForUserInfoRequests(2);
  clock_.advance(1500ms);
  await(model_->refreshCorvaneAccountOnWindowActivation());
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(userInfoRequests(), 2u) << "refreshed within the interval";
  clock_.advance(500ms);
  ASSERT_TRUE(activationRefreshes(3));
  waitForUserInfoRequests(3);
  waitForReadyAccount();

  await(model_->stopCorvaneModelCatalog());
  await(model_->stopCorvaneAccountObservation());
  EXPECT_EQ(shown.front(), CorvaneAccountState::Case::idle);
  EXPECT_EQ(shown.back(), CorvaneAccountState::Case::ready);
}

TEST_F(AppModelTest, ASignInLinkOpenedWhileSigningInSignsTheAccountInAndResumesTheStoppedRuntime) {
  using AccountCase = CorvaneAccountState::Case;
  const auto signInPage = std::make_shared<SignInLinkCatcher>();
  composeAccountAndCatalog(signInPage);
  makeModel();
  std::vector<AccountCase> shown;
  await(model_->observeCorvaneAccountState([&](const CorvaneAccountState& state) { shown.push_back(state.kind()); }));
  await(model_->start());
  statesUntil(3);
  const auto accountState = [&] { return await(model_->corvaneAccountState()).kind(); };
  (void)foundation::testing::eventually([&] { return accountState() == AccountCase::signedOut; });
  ASSERT_EQ(accountState(), AccountCase::signedOut) << "no credential is stored";
  EXPECT_EQ(await(model_->stopAgentRuntime()), std::nullopt);
  EXPECT_EQ(statesUntil(5, 3), (std::vector{Launch::stopping, Launch::stopped}));

  // A link opened while nobody signs in is dropped.
  await(model_->openURLs({"corvane-talvo://auth/native-callback?nonce=00&token=t"}));
  auto signingIn = launch(accounts_.service()->signIn(CorvaneNativeLoginLocale::english));
  const std::string link = signInPage->link();
  // Links are handled in order; the sign-in takes only its own callback.
  await(model_->openURLs({"https://example.test/elsewhere", link}));
  ASSERT_EQ(signingIn.wait_for(foundation::testing::kWaitLimit), std::future_status::ready);
  ASSERT_TRUE(signingIn.get().has_value());

  // The account that appeared resumes the stopped runtime with a recovery start.
  EXPECT_EQ(statesUntil(7, 5), (std::vector{Launch::starting, Launch::ready}));
  EXPECT_EQ(accountState(), AccountCase::ready);
  await(model_->stopCorvaneModelCatalog());
  await(model_->stopCorvaneAccountObservation());
  // Signing in did not resume it; the account it ended with did.
  EXPECT_NE(std::find(shown.begin(), shown.end(), AccountCase::signingIn), shown.end());
}

}  // namespace
}  // namespace wayfern
