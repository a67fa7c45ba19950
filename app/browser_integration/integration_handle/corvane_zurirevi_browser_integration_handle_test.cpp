#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <deque>

#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using Distribution = CorvaneZurireviChromeDistribution;
using IntegrationFailure = CorvaneZurireviBrowserIntegrationFailure;
using Handle = CorvaneZurireviBrowserIntegrationHandle;
using Phase = CorvaneZurireviBrowserIntegrationPhase;
using Operation = CorvaneZurireviBrowserIntegrationOperation;
using ManifestStatus = CorvaneZurireviBrowserManifestStatus;
using Snapshot = CorvaneZurireviBrowserIntegrationSnapshot;
using SetupFailure = ConversationBrowserConnectionSetupFailure;

const ManifestStatus kAbsent{ManifestStatus::Absent{}};
const ManifestStatus kRegistered{ManifestStatus::Registered{}};
const ManifestStatus kUpdateRequired{ManifestStatus::UpdateRequired{}};

Snapshot snapshotWith(std::vector<CorvaneZurireviBrowserManifestSnapshot> manifests, bool hostVerified = true) {
  Snapshot snapshot;
  snapshot.nativeHostStatus = hostVerified
                                  ? CorvaneZurireviNativeHostStatus{CorvaneZurireviNativeHostStatus::Verified{}}
                                  : CorvaneZurireviNativeHostStatus{CorvaneZurireviNativeHostStatus::Unavailable{"x"}};
  snapshot.manifests = std::move(manifests);
  return snapshot;
}

Snapshot stableOnly(ManifestStatus status, bool hostVerified = true) {
  return snapshotWith({{Distribution::stable, std::move(status)}}, hostVerified);
}

// A service whose answers are scripted; while `gated`, every call waits until the test answers it.
class ScriptedService final : public CorvaneZurireviBrowserIntegrationServicing {
 public:
  boost::asio::awaitable<Snapshot> snapshot() override {
    auto answer = co_await call("snapshot", current);
    co_return answer.value();
  }
  boost::asio::awaitable<BrowserIntegrationResult> registerDistribution(Distribution distribution) override {
    co_return co_await call("register " + std::string(rawValue(distribution)), installResult);
  }
  boost::asio::awaitable<BrowserIntegrationResult> reregister(Distribution distribution) override {
    co_return co_await call("reregister " + std::string(rawValue(distribution)), installResult);
  }

  // Answers the oldest waiting call.
  void answer(BrowserIntegrationResult result) {
    auto waiting = std::move(waiting_.front());
    waiting_.pop_front();
    waiting->resume(std::move(result));
  }
  std::size_t waitingCalls() const { return waiting_.size(); }

  bool gated = false;
  Snapshot current = stableOnly(kAbsent);
  BrowserIntegrationResult installResult = stableOnly(kRegistered);
  std::vector<std::string> calls;

 private:
  boost::asio::awaitable<BrowserIntegrationResult> call(std::string name, BrowserIntegrationResult scripted) {
    calls.push_back(std::move(name));
    if (!gated) co_return scripted;
    auto reply = std::make_shared<foundation::OneShot<BrowserIntegrationResult>>();
    waiting_.push_back(reply);
    co_return co_await reply->wait();
  }
  std::deque<std::shared_ptr<foundation::OneShot<BrowserIntegrationResult>>> waiting_;
};

struct RecordedReport {
  std::string feature;
  std::string operation;
  std::string description;
};

class BrowserIntegrationHandleTest : public ::testing::Test {
 protected:
  std::shared_ptr<Handle> makeHandle(CorvaneZurireviBrowserIntegrationAccess access) {
    auto handle = std::make_shared<Handle>(
        std::move(access), clock_,
        [this](const ReportableError& error, std::string_view feature, std::map<std::string, std::string> attributes) {
          reports_.push_back({std::string(feature), attributes["operation"], error.description});
        });
    handle->addObserver([this] { ++notifications_; });
    return handle;
  }
  std::shared_ptr<Handle> availableHandle() {
    return makeHandle(CorvaneZurireviBrowserIntegrationAccess::available(service_));
  }

  template <class T>
  std::future<T> start(boost::asio::awaitable<T> operation, boost::asio::cancellation_slot slot = {}) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation), slot);
    pump();
    return future;
  }
  // Runs what is ready (the context stops whenever it runs out of work).
  void pump() {
    io_.restart();
    io_.poll();
  }
  // Past one polling interval of the queued operations.
  void nextPoll() {
    clock_.advance(Handle::kOperationPollInterval, [this] { pump(); });
  }
  template <class T>
  static bool ended(const std::future<T>& future) {
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  std::shared_ptr<ScriptedService> service_ = std::make_shared<ScriptedService>();
  std::vector<RecordedReport> reports_;
  int notifications_ = 0;
};

TEST_F(BrowserIntegrationHandleTest, AnUnavailableAccessKeepsEveryOperationFromTheSlot) {
  auto handle =
      makeHandle(CorvaneZurireviBrowserIntegrationAccess::unavailable("browserIntegrationStorageUnavailable"));
  EXPECT_EQ(handle->phase(), Phase::unavailable);
  EXPECT_EQ(handle->failureCode(), "corvaneZurireviCompositionUnavailable");

  start(handle->refresh()).get();
  start(handle->registerDistribution(Distribution::stable)).get();
  const auto refreshed = start(handle->refreshSnapshot()).get();
  const auto prepared = start(handle->prepareConnection(Distribution::stable)).get();
  const BrowserIntegrationQueuedFailure composition =
      IntegrationFailure::compositionUnavailable("browserIntegrationStorageUnavailable");
  EXPECT_EQ(refreshed.error(), composition);
  EXPECT_EQ(prepared.error(), composition);
  EXPECT_EQ(handle->phase(), Phase::unavailable);
  EXPECT_TRUE(handle->operationWaiters().empty());
  EXPECT_EQ(notifications_, 0);

  const auto report = start(handle->performStartupRefresh()).get();
  EXPECT_EQ(
      report,
      (BrowserIntegrationStartupReport{{"startup", "compositionUnavailable(browserIntegrationStorageUnavailable)"}}));
}

TEST_F(BrowserIntegrationHandleTest, InteractiveOperationsAreDroppedWhileTheSlotIsHeldOrAnyoneWaits) {
  auto handle = availableHandle();
  service_->gated = true;
  auto refresh = start(handle->refresh());
  EXPECT_EQ(handle->operation(), Operation{Operation::Refresh{}});

  // Held by the refresh: a register returns at once and asks the service nothing.
  start(handle->registerDistribution(Distribution::stable)).get();
  auto queued = start(handle->prepareConnection(Distribution::chromeForTesting));
  EXPECT_EQ(handle->operationWaiters().size(), 1u);

  // The slot is free, but the queued operation still sleeps: a re-register is dropped as well.
  service_->answer(stableOnly(kAbsent));
  pump();
  refresh.get();
  EXPECT_FALSE(handle->operation());
  start(handle->reregister(Distribution::stable)).get();
  EXPECT_EQ(service_->calls, (std::vector<std::string>{"snapshot"}));

  nextPoll();
  EXPECT_EQ(handle->operation(), Operation{Operation::PrepareConnection{Distribution::chromeForTesting}});
  EXPECT_TRUE(handle->operationWaiters().empty());
  service_->answer(stableOnly(kAbsent));
  pump();
  EXPECT_EQ(queued.get().error(),
            BrowserIntegrationQueuedFailure(IntegrationFailure::targetUnavailable(Distribution::chromeForTesting)));
  EXPECT_EQ(handle->phase(), Phase::failed);
  EXPECT_EQ(handle->failureCode(), "corvaneZurireviBrowserTargetUnavailable");
  EXPECT_FALSE(handle->operation());
}

TEST_F(BrowserIntegrationHandleTest, QueuedOperationsTakeTheSlotInTheOrderTheyAsked) {
  auto handle = availableHandle();
  service_->gated = true;
  auto refresh = start(handle->refresh());
  auto first = start(handle->prepareConnection(Distribution::stable));
  auto second = start(handle->refreshSnapshot());
  service_->answer(stableOnly(kRegistered));
  pump();

  nextPoll();
  EXPECT_EQ(handle->operation(), Operation{Operation::PrepareConnection{Distribution::stable}});
  // The second keeps waiting however long the first takes.
  for (int i = 0; i < 5; ++i) nextPoll();
  EXPECT_EQ(handle->operationWaiters().size(), 1u);
  EXPECT_EQ(service_->waitingCalls(), 1u);
  service_->answer(stableOnly(kRegistered));
  pump();
  EXPECT_TRUE(first.get().has_value());

  nextPoll();
  EXPECT_EQ(handle->operation(), Operation{Operation::Refresh{}});
  service_->answer(stableOnly(kRegistered));
  pump();
  EXPECT_EQ(second.get().value(), stableOnly(kRegistered));
  EXPECT_EQ(handle->phase(), Phase::ready);
  EXPECT_EQ(service_->calls, (std::vector<std::string>{"snapshot", "snapshot", "snapshot"}));
}

TEST_F(BrowserIntegrationHandleTest, ACancelledQueuedOperationLeavesTheQueueAndTheStateAsItWas) {
  auto handle = availableHandle();
  service_->gated = true;
  auto refresh = start(handle->refresh());
  boost::asio::cancellation_signal cancel;
  auto waiting = start(handle->refreshSnapshot(), cancel.slot());
  nextPoll();
  const int before = notifications_;
  cancel.emit(boost::asio::cancellation_type::terminal);
  pump();
  EXPECT_EQ(waiting.get().error(), BrowserIntegrationQueuedFailure(IntegrationFailure::cancelled()));
  EXPECT_TRUE(handle->operationWaiters().empty());
  EXPECT_EQ(handle->operation(), Operation{Operation::Refresh{}});
  EXPECT_EQ(notifications_, before);
  service_->answer(stableOnly(kAbsent));
  pump();
}

TEST_F(BrowserIntegrationHandleTest, ACancellationAfterTheClaimSettlesThePhaseByTheSnapshotHeld) {
  for (const bool snapshotHeld : {false, true}) {
    SCOPED_TRACE(snapshotHeld);
    auto handle = availableHandle();
    service_->gated = false;
    if (snapshotHeld) start(handle->refresh()).get();
    // A failure code from before goes away with the cancellation.
    service_->current = stableOnly(kRegistered, false);
    start(handle->prepareConnection(Distribution::stable)).get();
    ASSERT_EQ(handle->phase(), Phase::failed);

    service_->gated = true;
    boost::asio::cancellation_signal cancel;
    auto prepared = start(handle->prepareConnection(Distribution::stable), cancel.slot());
    ASSERT_EQ(service_->waitingCalls(), 1u);
    cancel.emit(boost::asio::cancellation_type::terminal);
    pump();
    EXPECT_EQ(prepared.get().error(), BrowserIntegrationQueuedFailure(IntegrationFailure::cancelled()));
    EXPECT_EQ(handle->phase(), snapshotHeld ? Phase::ready : Phase::idle);
    EXPECT_FALSE(handle->failureCode());
    EXPECT_FALSE(handle->operation());
    service_->answer(stableOnly(kAbsent));  // the abandoned call
    pump();
  }
}

TEST_F(BrowserIntegrationHandleTest, PrepareConnectionDecidesByTheDistributionsManifest) {
  const auto conflict = ManifestStatus{ManifestStatus::Conflict{"nativeMessagingForeignManifestConflict"}};
  struct Case {
    const char* name;
    Snapshot current;
    BrowserIntegrationResult installed;
    std::vector<std::string> calls;
    std::optional<IntegrationFailure> failure;  // none: success with the last snapshot
  };
  const std::vector<Case> cases = {
      {"registered", stableOnly(kRegistered), {}, {"snapshot"}, std::nullopt},
      {"registered, host unavailable",
       stableOnly(kRegistered, false),
       {},
       {"snapshot"},
       IntegrationFailure::compositionUnavailable("corvaneZurireviNativeHostUnavailable")},
      {"absent",
       stableOnly(kAbsent),
       stableOnly(kRegistered),
       {"snapshot", "register google-chrome-stable"},
       std::nullopt},
      {"outdated",
       stableOnly(kUpdateRequired),
       stableOnly(kRegistered),
       {"snapshot", "reregister google-chrome-stable"},
       std::nullopt},
      {"absent, registered without a verified host",
       stableOnly(kAbsent),
       stableOnly(kRegistered, false),
       {"snapshot", "register google-chrome-stable"},
       IntegrationFailure::compositionUnavailable("corvaneZurireviNativeHostUnavailable")},
      {"absent, the registration fails",
       stableOnly(kAbsent),
       std::unexpected(IntegrationFailure::actionDoesNotMatchState(Distribution::stable)),
       {"snapshot", "register google-chrome-stable"},
       IntegrationFailure::actionDoesNotMatchState(Distribution::stable)},
      {"conflict",
       stableOnly(conflict),
       {},
       {"snapshot"},
       IntegrationFailure::manifestConflict({Distribution::stable, "nativeMessagingForeignManifestConflict"})},
      {"no entry",
       snapshotWith({{Distribution::chromeForTesting, kRegistered}}),
       {},
       {"snapshot"},
       IntegrationFailure::targetUnavailable(Distribution::stable)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service_ = std::make_shared<ScriptedService>();
    auto handle = availableHandle();
    const auto earlier = snapshotWith({});
    service_->current = earlier;
    start(handle->refresh()).get();
    service_->calls.clear();
    service_->current = c.current;
    service_->installResult = c.installed;

    const auto result = start(handle->prepareConnection(Distribution::stable)).get();
    EXPECT_EQ(service_->calls, c.calls);
    EXPECT_FALSE(handle->operation());
    if (c.failure) {
      EXPECT_EQ(result.error(), BrowserIntegrationQueuedFailure(*c.failure));
      EXPECT_EQ(handle->phase(), Phase::failed);
      EXPECT_EQ(handle->failureCode(), c.failure->code());
      EXPECT_EQ(handle->snapshot(), earlier);
    } else {
      const auto expected = c.calls.size() > 1 ? *c.installed : c.current;
      EXPECT_EQ(result.value(), expected);
      EXPECT_EQ(handle->phase(), Phase::ready);
      EXPECT_EQ(handle->snapshot(), expected);
    }
    EXPECT_TRUE(reports_.empty()) << "queued operations report nothing";
  }
}

TEST_F(BrowserIntegrationHandleTest, AFailingWaitHookEndsTheOperationWithItsOwnFailure) {
  auto handle = availableHandle();
  service_->current = stableOnly(kAbsent);
  start(handle->refresh()).get();
  const auto deadline = SetupFailure::of(SetupFailure::Case::deadlineExceeded);

  // While waiting: nothing recorded, the slot never claimed.
  service_->gated = true;
  auto refresh = start(handle->refresh());
  auto waiting = start(handle->refreshSnapshot(
      [&]() -> boost::asio::awaitable<std::expected<void, SetupFailure>> { co_return std::unexpected(deadline); }));
  EXPECT_EQ(waiting.get().error(), BrowserIntegrationQueuedFailure(deadline));
  EXPECT_TRUE(handle->operationWaiters().empty());
  service_->answer(stableOnly(kAbsent));
  pump();
  service_->gated = false;

  // Before the registration: the slot is freed and the phase goes back to the snapshot held.
  int asked = 0;
  const auto prepared =
      start(handle->prepareConnection(Distribution::stable,
                                      [&]() -> boost::asio::awaitable<std::expected<void, SetupFailure>> {
                                        if (++asked == 1) co_return std::expected<void, SetupFailure>{};
                                        co_return std::unexpected(deadline);
                                      }))
          .get();
  EXPECT_EQ(prepared.error(), BrowserIntegrationQueuedFailure(deadline));
  EXPECT_EQ(handle->phase(), Phase::ready);
  EXPECT_FALSE(handle->failureCode());
  EXPECT_FALSE(handle->operation());
  EXPECT_EQ(service_->calls, (std::vector<std::string>{"snapshot", "snapshot", "snapshot"}));
}

TEST_F(BrowserIntegrationHandleTest, AFailedInteractiveOperationIsReportedOnceAndShownAsFailed) {
  auto handle = availableHandle();
  service_->installResult = std::unexpected(IntegrationFailure::actionDoesNotMatchState(Distribution::stable));
  start(handle->registerDistribution(Distribution::stable)).get();
  EXPECT_EQ(handle->phase(), Phase::failed);
  EXPECT_EQ(handle->failureCode(), "corvaneZurireviManifestStateChanged");
  EXPECT_FALSE(handle->snapshot());
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].feature, "browser_integration");
  EXPECT_EQ(reports_[0].operation, "apply(_:)");
  EXPECT_EQ(reports_[0].description, "corvaneZurireviManifestStateChanged");

  // A success clears the code; the same snapshot again changes only the operation (set, then cleared).
  start(handle->refresh()).get();
  EXPECT_EQ(handle->phase(), Phase::ready);
  EXPECT_FALSE(handle->failureCode());
  const int before = notifications_;
  start(handle->refresh()).get();
  EXPECT_EQ(notifications_, before + 2);
}

TEST_F(BrowserIntegrationHandleTest, TheStartupRefreshUpdatesOnlyOutdatedRegistrations) {
  struct Case {
    const char* name;
    Snapshot current;
    BrowserIntegrationStartupReport report;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"both registered",
       snapshotWith({{Distribution::stable, kRegistered}, {Distribution::chromeForTesting, kRegistered}}),
       {{"google-chrome-stable", "registrationPrepared"}, {"chrome-for-testing", "registrationPrepared"}},
       {"snapshot"}},
      {"stable outdated, testing absent",
       snapshotWith({{Distribution::stable, kUpdateRequired}, {Distribution::chromeForTesting, kAbsent}}),
       {{"google-chrome-stable", "registrationPrepared"}, {"chrome-for-testing", "registrationAbsent"}},
       {"snapshot", "snapshot", "reregister google-chrome-stable"}},
      {"registered without a verified host, conflict",
       snapshotWith({{Distribution::stable, kRegistered},
                     {Distribution::chromeForTesting, ManifestStatus{ManifestStatus::Conflict{"c"}}}},
                    false),
       {{"google-chrome-stable", "compositionUnavailable(corvaneZurireviNativeHostUnavailable)"},
        {"chrome-for-testing", "registrationConflict"}},
       {"snapshot"}},
      {"no manifests", snapshotWith({}), {}, {"snapshot"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service_ = std::make_shared<ScriptedService>();
    service_->current = c.current;
    service_->installResult =
        snapshotWith({{Distribution::stable, kRegistered}, {Distribution::chromeForTesting, kAbsent}});
    auto handle = availableHandle();
    EXPECT_EQ(start(handle->performStartupRefresh()).get(), c.report);
    EXPECT_EQ(service_->calls, c.calls);
  }
}

TEST_F(BrowserIntegrationHandleTest, ACancelledStartupRefreshReportsWhereItStopped) {
  auto handle = availableHandle();
  const auto outdated =
      snapshotWith({{Distribution::stable, kUpdateRequired}, {Distribution::chromeForTesting, kUpdateRequired}});
  service_->current = outdated;
  service_->gated = true;
  auto interactive = start(handle->refresh());
  boost::asio::cancellation_signal cancel;
  auto startup = start(handle->performStartupRefresh(), cancel.slot());
  auto other = start(handle->refreshSnapshot());
  service_->answer(outdated);
  pump();
  nextPoll();
  service_->answer(outdated);  // the start-up snapshot
  pump();
  nextPoll();  // the other refresh is ahead of the re-registration and takes the slot
  ASSERT_EQ(handle->operation(), Operation{Operation::Refresh{}});
  ASSERT_EQ(handle->operationWaiters().size(), 1u);

  cancel.emit(boost::asio::cancellation_type::terminal);
  pump();
  EXPECT_EQ(startup.get(),
            (BrowserIntegrationStartupReport{{"google-chrome-stable", "cancelled"}, {"startup", "cancelled"}}));
  EXPECT_TRUE(handle->operationWaiters().empty());
  service_->answer(outdated);
  pump();
  EXPECT_TRUE(other.get().has_value());
  EXPECT_TRUE(ended(interactive));
}

}  // namespace
}  // namespace wayfern
