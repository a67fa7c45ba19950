#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/feedback_telemetry/updates/macos_application_updater.hpp"
#include "app/feedback_telemetry/updates/user_driver/recording_standard_update_user_driver.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/text/base64.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/update_feed_host/update_feed_host.hpp"
#include "stand_ins/update_feed_host/update_feed_signer.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using stand_ins::FeedItem;
using stand_ins::FeedSigningKey;

// The engine's side, recorded: no process boundary lies between the updater and its engine.
class RecordingEngine final : public ApplicationUpdateEngine {
 public:
  std::expected<void, UpdateEngineError> checkReplaceable() override {
    if (!refusal) return {};
    return std::unexpected(*refusal);
  }
  boost::asio::awaitable<std::expected<std::string, UpdateEngineError>> download(
      const UpdateFeedRelease& release) override {
    downloaded.push_back(release.build);
    if (downloadTime.count() > 0) {
      // Cancelling the awaiting coroutine ends this wait, as it ends a transfer.
      boost::asio::steady_timer transfer(co_await boost::asio::this_coro::executor, downloadTime);
      co_await transfer.async_wait(boost::asio::use_awaitable);
    }
    co_return std::string("archive of ") + release.build;
  }
  boost::asio::awaitable<std::expected<void, UpdateEngineError>> unpack(const UpdateFeedRelease& release,
                                                                        std::string) override {
    staged.push_back(release.build);
    co_return std::expected<void, UpdateEngineError>{};
  }
  bool isStaged(const UpdateFeedRelease& release) override {
    return std::find(staged.begin(), staged.end(), release.build) != staged.end() &&
           std::find(discarded.begin(), discarded.end(), release.build) == discarded.end();
  }
  void discardStaged(const UpdateFeedRelease& release) override { discarded.push_back(release.build); }
  std::expected<void, UpdateEngineError> installAndRelaunch(const UpdateFeedRelease& release) override {
    if (installFailure) return std::unexpected(*installFailure);
    installed.push_back(release.build);
    return {};
  }

  std::optional<UpdateEngineError> refusal, installFailure;
  std::chrono::milliseconds downloadTime{0};
  std::vector<std::string> downloaded, staged, discarded, installed;
};

class ApplicationUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override { host.serveBody("/feed.xml", feedOffering("101")); }

  std::string feedOffering(const std::string& build, const FeedSigningKey* signer = nullptr) {
    const FeedItem item{.build = build,
                        .displayVersion = "1." + build,
                        .enclosureURL = host.url("/archives/talvo-" + build + ".tar.gz"),
                        .archiveSignature = "c2ln"};
    return stand_ins::signedFeed(stand_ins::feedDocument({item}), signer ? *signer : key);
  }

  UpdaterConfiguration configuration() {
    return {.feedURL = host.url("/feed.xml"),
            .publicKeyBase64 = key.publicKeyBase64(),
            .build = "100",
            .systemVersion = "12.5.0",
            .transport = {.trust = {.certificateAuthorityFile = stand_ins::testCaCertificate()},
                          .connectTo = host.connectTo()}};
  }

  std::shared_ptr<MacOSApplicationUpdater> makeUpdater(UpdaterConfiguration config) {
    auto made = MacOSApplicationUpdater::create(std::move(config), {.mainExecutor = io.get_executor(),
                                                                    .transfers = &transfers.multi(),
                                                                    .engine = engine,
                                                                    .standardUserDriver = window,
                                                                    .quitForRelaunch = [this] { ++quits; },
                                                                    .now = [this] { return clock; }});
    made->setEventHandler([this](const WayfernUpdateEvent& event) { events.push_back(event); });
    return made;
  }

  // Runs the main executor until the running check has ended and the cycle it started has moved on.
  void settle(MacOSApplicationUpdater& updater) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    do {
      io.run_for(5ms);
    } while (updater.isChecking() && std::chrono::steady_clock::now() < deadline);
    ASSERT_FALSE(updater.isChecking());
    io.run_for(30ms);
  }

  std::size_t feedRequests() const {
    std::size_t count = 0;
    for (const auto& request : host.requests()) count += request.target == "/feed.xml";
    return count;
  }

  static WayfernUpdateEvent available(std::string build) {
    return {WayfernUpdateEvent::available{{"1." + build, build}}};
  }

  FeedSigningKey key = FeedSigningKey::generate();
  stand_ins::UpdateFeedHost host;
  platform::http::HttpTransferThread transfers;
  boost::asio::io_context io;
  std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
  std::shared_ptr<update_testing::RecordingStandardUpdateUserDriver> window =
      std::make_shared<update_testing::RecordingStandardUpdateUserDriver>();
  std::vector<WayfernUpdateEvent> events;
  std::chrono::steady_clock::time_point clock{std::chrono::hours(1000)};
  int quits = 0;
};

TEST_F(ApplicationUpdaterTest, AnInvalidConfigurationReportsOnceAndNeverChecks) {
  const std::string shortKey = foundation::base64Encode(std::string(31, 'k'));
  const std::string longKey = foundation::base64Encode(std::string(33, 'k'));
  for (auto change : std::vector<std::function<void(UpdaterConfiguration&)>>{
           [](auto& c) { c.feedURL = "http://corvane-talvo.invalid/feed.xml"; },
           [](auto& c) { c.feedURL = "corvane-talvo.invalid/feed.xml"; },
           [&](auto& c) { c.publicKeyBase64 = shortKey; }, [&](auto& c) { c.publicKeyBase64 = longKey; },
           [](auto& c) { c.publicKeyBase64 = " " + *c.publicKeyBase64; }, [](auto& c) { c.build.reset(); }}) {
    events.clear();
    UpdaterConfiguration config = configuration();
    change(config);
    auto updater = makeUpdater(config);
    updater->start();
    updater->start();
    updater->applicationBecameActive();
    io.run_for(50ms);
    ASSERT_EQ(events, (std::vector<WayfernUpdateEvent>{{WayfernUpdateEvent::failed{
                          {WayfernUpdateFailure::configuration{std::string(kInvalidUpdateConfiguration)}}}}}));
  }
  EXPECT_EQ(feedRequests(), 0u);
}

TEST_F(ApplicationUpdaterTest, StagesTheConfirmedReleaseSilentlyAndInstallsItOnRequest) {
  auto updater = makeUpdater(configuration());
  EXPECT_EQ(updater->installAvailableUpdate().error(), WayfernUpdateFailure{WayfernUpdateFailure::noAvailableUpdate{}});
  updater->start();
  settle(*updater);
  EXPECT_EQ(events, (std::vector<WayfernUpdateEvent>{{WayfernUpdateEvent::checking{}}, available("101")}));
  EXPECT_EQ(engine->staged, std::vector<std::string>{"101"});
  EXPECT_TRUE(engine->installed.empty());

  ASSERT_TRUE(updater->installAvailableUpdate().has_value());
  EXPECT_TRUE(updater->installAvailableUpdate().has_value());  // a second request changes nothing
  settle(*updater);
  EXPECT_EQ(engine->installed, std::vector<std::string>{"101"});
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(feedRequests(), 2u);  // the install request confirmed the feed again
}

// Nothing reaches the window before the install request: the session's requests are answered silently
// and the staged update waits behind the held reply.
const std::vector<std::string> kBackgroundCycle{};

TEST_F(ApplicationUpdaterTest, AStagedUpdateWaitsWithoutAWindowUntilTheInstallRequestShowsTheInstallation) {
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  EXPECT_EQ(engine->downloaded, std::vector<std::string>{"101"});
  EXPECT_EQ(window->shown, kBackgroundCycle);
  // The hourly check finds the session still holding the staged update: nothing is fetched again.
  clock += 1h;
  updater->timerFired();
  settle(*updater);
  EXPECT_EQ(engine->downloaded, std::vector<std::string>{"101"});
  EXPECT_EQ(window->shown, kBackgroundCycle);
  EXPECT_EQ(events.back(), available("101"));

  ASSERT_TRUE(updater->installAvailableUpdate().has_value());
  settle(*updater);
  EXPECT_EQ(window->shown, (std::vector<std::string>{"installing", "installed"}));
  EXPECT_EQ(engine->installed, std::vector<std::string>{"101"});
  EXPECT_EQ(quits, 1);
}

TEST_F(ApplicationUpdaterTest, ANewerConfirmedBuildReplacesTheStagedOneOnce) {
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  host.serveBody("/feed.xml", feedOffering("102"));
  clock += 1h;
  updater->timerFired();
  settle(*updater);
  EXPECT_EQ(engine->discarded, std::vector<std::string>{"101"});
  EXPECT_EQ(engine->staged, (std::vector<std::string>{"101", "102"}));
  EXPECT_EQ(events.back(), available("102"));
  EXPECT_EQ(events[events.size() - 2], WayfernUpdateEvent{WayfernUpdateEvent::checking{}});

  // The feed falling back to 101 while 102 is held: refused, and 102 stays.
  host.serveBody("/feed.xml", feedOffering("101"));
  clock += 1h;
  updater->timerFired();
  settle(*updater);
  const WayfernUpdateFailure unconfirmed{WayfernUpdateFailure::checkFailed{
      3, "The available update could not be safely confirmed. The existing update has been retained where "
         "possible."}};
  EXPECT_EQ(events.back(), (WayfernUpdateEvent{WayfernUpdateEvent::retryableFailure{{"1.102", "102"}, unconfirmed}}));
  EXPECT_EQ(engine->discarded, std::vector<std::string>{"101"});
}

TEST_F(ApplicationUpdaterTest, ANewerBuildConfirmedWhileTheOlderDownloadsCancelsTheDownload) {
  engine->downloadTime = 400ms;
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  ASSERT_EQ(engine->downloaded, std::vector<std::string>{"101"});
  ASSERT_TRUE(engine->staged.empty()) << "still downloading";
  host.serveBody("/feed.xml", feedOffering("102"));
  clock += 1h;
  updater->timerFired();
  engine->downloadTime = 0ms;
  settle(*updater);
  io.run_for(100ms);
  EXPECT_EQ(engine->downloaded, (std::vector<std::string>{"101", "102"}));
  EXPECT_EQ(engine->staged, std::vector<std::string>{"102"}) << "101 never finished";
  EXPECT_EQ(events.back(), available("102"));
  EXPECT_EQ(window->shown, std::vector<std::string>{"dismissed"}) << "the cancelled cycle's end shows nothing";
}

TEST_F(ApplicationUpdaterTest, AnInstallationErrorIsShownInTheWindowAndHoldsTheSessionUntilItIsClosed) {
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  engine->installFailure = UpdateEngineError::of(UpdateEngineError::kSwapFailed, "The swap failed; put back.");
  ASSERT_TRUE(updater->installAvailableUpdate().has_value());
  settle(*updater);
  EXPECT_EQ(window->shown, (std::vector<std::string>{"installing", "error 2004"}));
  const WayfernUpdateFailure swapFailed{WayfernUpdateFailure::checkFailed{2004, "The swap failed; put back."}};
  EXPECT_EQ(events.back(), (WayfernUpdateEvent{WayfernUpdateEvent::retryableFailure{{"1.101", "101"}, swapFailed}}));
  EXPECT_EQ(updater->installAvailableUpdate().error(),
            WayfernUpdateFailure{WayfernUpdateFailure::installationSessionInProgress{}});

  // Closed: the cycle ends, and the next request starts a new one over the staged build.
  engine->installFailure.reset();
  window->errorAcknowledgement();
  EXPECT_EQ(window->shown.back(), "dismissed");
  ASSERT_TRUE(updater->installAvailableUpdate().has_value());
  settle(*updater);
  EXPECT_EQ(engine->installed, std::vector<std::string>{"101"});
  EXPECT_EQ(engine->downloaded, std::vector<std::string>{"101"}) << "the staged build is used as it is";
}

TEST_F(ApplicationUpdaterTest, ThrottlesScheduledChecksOnTheMonotonicClock) {
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  clock += 10min;
  updater->applicationBecameActive();
  updater->systemWoke();
  settle(*updater);
  EXPECT_EQ(feedRequests(), 1u);
  clock += 6min;  // 16 minutes after the last accepted check
  updater->timerFired();
  settle(*updater);
  EXPECT_EQ(feedRequests(), 2u);
  clock += 1s;
  updater->systemWoke();
  settle(*updater);
  EXPECT_EQ(feedRequests(), 2u);
  ASSERT_TRUE(updater->installAvailableUpdate().has_value());  // never throttled
  settle(*updater);
  EXPECT_EQ(feedRequests(), 3u);
}

TEST_F(ApplicationUpdaterTest, AFeedSignedWithAnotherKeyIsRefusedAndTheRecoveryIsLoggedOnce) {
  testing::ScopedRecordingClient client;
  const FeedSigningKey otherKey = FeedSigningKey::generate();
  host.serveBody("/feed.xml", feedOffering("101", &otherKey));
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  const WayfernUpdateFailure refused{
      WayfernUpdateFailure::checkFailed{2, "The update feed signature could not be verified."}};
  EXPECT_EQ(events.back(), (WayfernUpdateEvent{WayfernUpdateEvent::failed{refused}}));
  EXPECT_TRUE(engine->staged.empty());
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
  EXPECT_EQ(client->callsOf<platform::NonFatalExceptionModel>().size(), 1u);

  host.serveBody("/feed.xml", feedOffering("101"));
  clock += 1h;
  updater->timerFired();
  settle(*updater);
  EXPECT_EQ(events.back(), available("101"));
  clock += 1h;
  updater->applicationBecameActive();
  settle(*updater);
  std::vector<testing::LoggedEvent> recoveries;
  for (const auto& event : client->eventsWithoutStamps())
    if (event.name == "update_feed_recovered") recoveries.push_back(event);
  ASSERT_EQ(recoveries.size(), 1u);
  EXPECT_EQ(recoveries.front().parameters.at("trigger"), "timer");
}

TEST_F(ApplicationUpdaterTest, AWithdrawnReleaseDropsTheStagedUpdate) {
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  host.serveBody("/feed.xml", feedOffering("100"));
  clock += 1h;
  updater->timerFired();
  settle(*updater);
  EXPECT_TRUE(std::holds_alternative<WayfernUpdateEvent::upToDate>(events.back().value));
  EXPECT_EQ(engine->discarded, std::vector<std::string>{"101"});
  EXPECT_EQ(updater->installAvailableUpdate().error(), WayfernUpdateFailure{WayfernUpdateFailure::noAvailableUpdate{}});
}

TEST_F(ApplicationUpdaterTest, ATreeItCannotReplaceIsReportedOnce) {
  testing::ScopedRecordingClient client;
  UpdateEngineError managed = UpdateEngineError::of(UpdateEngineError::kTreeManagedByPackages, "under /usr");
  managed.recoverySuggestion = "\n  Update it with the package manager.\n";
  engine->refusal = managed;
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  clock += 1h;
  updater->timerFired();
  settle(*updater);
  std::size_t reports = 0;
  for (const auto& event : events)
    if (const auto* folder = std::get_if<WayfernUpdateEvent::requiresApplicationsFolder>(&event.value)) {
      ++reports;
      EXPECT_EQ(folder->recoverySuggestion, "Update it with the package manager.");
    }
  EXPECT_EQ(reports, 1u);
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
  EXPECT_EQ(client->callsOf<platform::NonFatalExceptionModel>().size(), 1u);
  EXPECT_TRUE(engine->staged.empty());
  EXPECT_EQ(updater->installAvailableUpdate().error(), WayfernUpdateFailure{WayfernUpdateFailure::noAvailableUpdate{}});
}

TEST_F(ApplicationUpdaterTest, ATriggerDuringARunningCheckIsDroppedAndAnInstallRequestIsHonouredByIt) {
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  host.serve("/feed.xml", {.status = 200, .body = feedOffering("101"), .delay = std::chrono::milliseconds(300)});
  clock += 1h;
  updater->timerFired();
  ASSERT_TRUE(updater->isChecking());
  clock += 20min;
  updater->applicationBecameActive();  // dropped, not queued
  ASSERT_TRUE(updater->installAvailableUpdate().has_value());
  settle(*updater);
  EXPECT_EQ(feedRequests(), 2u);
  EXPECT_EQ(engine->installed, std::vector<std::string>{"101"});
  EXPECT_EQ(quits, 1);
}

TEST_F(ApplicationUpdaterTest, ASecondFeedFailureNamesTheFirstAndAHeldUpdateStaysRetryable) {
  testing::ScopedRecordingClient client;
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  host.serve("/feed.xml", {.status = 503});
  for (int failure = 0; failure < 2; ++failure) {
    clock += 1h;
    updater->timerFired();
    settle(*updater);
  }
  const WayfernUpdateFailure unavailable{WayfernUpdateFailure::checkFailed{503, "The update server returned HTTP 503."}};
  EXPECT_EQ(events.back(), (WayfernUpdateEvent{WayfernUpdateEvent::retryableFailure{{"1.101", "101"}, unavailable}}));
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
  const auto reports = client->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].reason.find("previous_feed_failure_id"), std::string::npos) << reports[0].reason;
  EXPECT_NE(reports[1].reason.find("previous_feed_failure_id"), std::string::npos) << reports[1].reason;
  EXPECT_NE(reports[1].reason.find("503"), std::string::npos) << reports[1].reason;
}

// A host that drops the connection: the check fails with the URL-loading code, and the report names the
// transfer library's own code under it.
TEST_F(ApplicationUpdaterTest, AFeedTransferFailureIsReportedWithItsURLLoadingCodeAndTheLibrarysCodeUnderIt) {
  testing::ScopedRecordingClient client;
  host.serve("/feed.xml", {.dropConnection = true});
  auto updater = makeUpdater(configuration());
  updater->start();
  settle(*updater);
  const auto* failed = std::get_if<WayfernUpdateEvent::failed>(&events.back().value);
  ASSERT_NE(failed, nullptr);
  const auto* checkFailed = std::get_if<WayfernUpdateFailure::checkFailed>(&failed->failure.value);
  ASSERT_NE(checkFailed, nullptr);
  EXPECT_EQ(checkFailed->code, -1005);
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
  const auto reports = client->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(reports.size(), 1u);
  for (const char* field : {R"("context_url_error_code" : "-1005")", R"("context_underlying_domain" : "libcurl")",
                            R"("context_underlying_code" : "52")"})
    EXPECT_NE(reports[0].reason.find(field), std::string::npos) << field << " in " << reports[0].reason;
}

}  // namespace
}  // namespace wayfern
