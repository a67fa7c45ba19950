// The road every DevTools command of a browser program takes, with nothing standing in but the
// extension: Debian's chromium on the test's desktop with the stand-in extension, the real native host
// chromium starts from our registration, and the broker's host connection reaching it through the
// record the host published. The pages are the fixture pages under two site names.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser_provider/broker/testing/broker_child.hpp"
#include "browser_provider/runtime/coordinator/browser_program_worker_coordinator.hpp"
#include "browser_provider/tests/live_road/live_road_bed.hpp"
#include "browser_provider/transport/broker_client/broker_connection_inventory.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "browser_provider/transport/host_connection/native_host_connection.hpp"
#include "browser_provider/transport/host_link/browser_discovery_store.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "platform/application_locations.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace browser_provider {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Connection = CorvaneZurireviNativeHostConnection;
using live_road::firstWithin;
using live_road::LiveChromium;
using live_road::TestPackage;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using foundation::testing::buildPath;
using foundation::testing::readTestFile;

HostLinkDeadline within(std::chrono::milliseconds delay) { return HostLinkClock::now() + delay; }

// The answer of an extension call, or the code it was refused with.
struct CallAnswer {
  std::optional<Json> result;
  std::string errorCode;
};

CallAnswer answerOf(const std::expected<BrowserProgramJSONValue, BrowserProgramFailure>& answer) {
  if (answer) return {Json(*answer), {}};
  const auto& failure = answer.error();
  if (failure.kind() == BrowserProgramFailure::Case::zurireviAPIError) {
    return {std::nullopt, failure.payloadAs<ZurireviErrorPayload>().code};
  }
  return {std::nullopt, failure.code()};
}

class LiveRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    for (const auto* folder : {"config", "data", "cache", "downloads"}) fs::create_directories(root_.path() / folder);
    keepDownloadsInTheTestsFolder();
    package_ = std::make_unique<TestPackage>(root_.path());
    registerHost();
    pages_ = std::make_unique<stand_ins::FixturePagesServer>(buildPath("STAND_IN_FIXTURE_PAGES"));
    chromium_ = std::make_unique<LiveChromium>(*session_, root_.path(),
                                               pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html"));
  }
  void TearDown() override {
    // The host ends with its client, then chromium with the host it started next.
    connection_.reset();
    broker_.reset();
    chromium_.reset();
    if (HasFailure()) std::cerr << session_->logs();
  }

  void registerHost() const { live_road::registerHost(root_.path(), package_->host); }

  // Downloads land in the test's folder, without a question, never in the user's.
  void keepDownloadsInTheTestsFolder() const {
    const auto profile = root_.path() / "config" / "chromium" / "Default";
    fs::create_directories(profile);
    const JsonObject preferences{
        {"download", JsonObject{{"default_directory", downloads().string()}, {"prompt_for_download", false}}},
        {"savefile", JsonObject{{"default_directory", downloads().string()}}}};
    std::ofstream(profile / "Preferences") << foundation::writeJson(Json(preferences)).value();
  }
  fs::path downloads() const { return root_.path() / "downloads"; }

  void lease(std::int64_t tab) const {
    const std::lock_guard guard(connection_->lock());
    const auto leased = connection_->acquireDebuggerLease(tab, within(10s));
    ASSERT_TRUE(leased) << leased.error().code();
  }

  std::map<std::string, std::string, std::less<>> homes() const {
    return {{"XDG_CONFIG_HOME", (root_.path() / "config").string()},
            {"XDG_DATA_HOME", (root_.path() / "data").string()},
            {"XDG_CACHE_HOME", (root_.path() / "cache").string()},
            {"HOME", root_.path().string()}};
  }

  // The broker's connection to the host chromium started, through the record it published.
  std::shared_ptr<Connection> connect() const {
    const auto locations = platform::ApplicationLocations(platform::Environment::of(homes()));
    const CorvaneZurireviBrowserHostProcessLivenessReader liveness;
    const CorvaneZurireviBrowserDiscoveryStore store(native_host_discovery::defaultDiscoveryLocation(locations).value(),
                                                     package_->team(), liveness);
    const auto record = firstWithin(60s, [&]() -> std::optional<CorvaneZurireviBrowserDiscoveryRecord> {
      auto scan = store.loadRecords();
      if (!scan || scan->records.empty()) return std::nullopt;
      return scan->records.front();
    });
    if (!record) {
      ADD_FAILURE() << "no host published a record";
      return nullptr;
    }
    auto opened = Connection::open(*record, foundation::Uuid::random().lowercaseText(),
                                   foundation::Uuid::random().lowercaseText(), within(5s), package_->check());
    if (!opened) {
      ADD_FAILURE() << "the connection did not open: " << opened.error().code() << " "
                    << foundation::writeJson(Json(opened.error().detailsJSON())).value_or("");
      return nullptr;
    }
    return *opened;
  }

  // A call of another extension namespace than the debugger's, as the broker's connection.call sends it.
  CallAnswer callExtension(std::string_view ns, std::string_view method, JsonArray arguments) const {
    const std::lock_guard guard(connection_->lock());
    const auto requestID = connection_->nextRequestID();
    const JsonObject call{{"kind", "api:call"}, {"namespace", ns},         {"method", method},
                          {"args", std::move(arguments)}, {"requestId", requestID}};
    auto answer = connection_->exchangeZurireviMessage(call, requestID, std::string(ns) + "." + std::string(method),
                                                       {within(10s), nullptr, {}, std::nullopt, false});
    if (!answer) return answerOf(answer);
    const auto& message = *answer->ifObject();
    if (*message.find("kind")->second.ifString() == "api:error") {
      return {std::nullopt, *message.find("code")->second.ifString()};
    }
    const auto result = message.find("result");
    return {result == message.end() ? Json() : Json(result->second), {}};
  }

  CallAnswer sendCommand(JsonObject target, std::string_view method, JsonObject parameters) const {
    const std::lock_guard guard(connection_->lock());
    return answerOf(connection_->callDebugger("sendCommand", {std::move(target), method, std::move(parameters)},
                                              within(10s), ZurireviResultContract::value));
  }

  // The value of `expression` evaluated in the tab's page, or in one of its child sessions.
  std::optional<Json> evaluate(std::int64_t tab, std::string_view expression,
                               std::optional<std::string> session = std::nullopt) const {
    JsonObject target{{"tabId", tab}};
    if (session) target["sessionId"] = *session;
    const auto answer = sendCommand(std::move(target), "Runtime.evaluate",
                                    {{"expression", expression}, {"returnByValue", true}, {"userGesture", true}});
    if (!answer.result) return std::nullopt;
    const auto* value = answer.result->find("result");
    return value != nullptr && value->find("value") != nullptr ? std::optional(*value->find("value")) : std::nullopt;
  }

  // The id of the one tab showing `url`, once there is one.
  std::optional<std::int64_t> tabShowing(const std::string& url) const {
    return firstWithin(20s, [&]() -> std::optional<std::int64_t> {
      const auto tabs = callExtension("tabs", "query", {JsonObject{}});
      if (!tabs.result || tabs.result->ifArray() == nullptr) return std::nullopt;
      for (const auto& tab : *tabs.result->ifArray()) {
        const auto* shown = tab.findString("url");
        if (shown != nullptr && *shown == url) return *tab.find("id")->ifInteger();
      }
      return std::nullopt;
    });
  }

  // The provider of the test's package in broker mode, started as the runtime starts it, once ready.
  void startBroker() {
    const auto generation = root_.path() / "g";
    fs::create_directory(generation);
    fs::permissions(generation, fs::perms(0700));
    brokerSocket_ = (generation / "broker.sock").string();
    package_->signForTheBroker();
    // Bound and made the user's own, as the runtime hands it over; the provider's client checks both.
    const int listener = testing::boundSocket(brokerSocket_);
    fs::permissions(brokerSocket_, fs::perms(0600));
    broker_ = std::make_unique<testing::BrokerChild>(testing::brokerEnvironment(brokerSocket_, homes()), listener,
                                                     package_->provider.string());
    ::close(listener);
    ASSERT_TRUE(broker_->outputLine()) << broker_->errorLine(1s).value_or("no diagnostics");
  }

  // What the broker wrote to its standard error so far, for a failure message.
  std::string brokerDiagnostics() const {
    std::string lines;
    for (auto line = broker_->errorLine(500ms); line; line = broker_->errorLine(500ms)) lines += *line + "\n";
    return lines;
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> brokerClient() const {
    return std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
        BrokerClientSettings{brokerSocket_, std::string(testing::kBrokerNonce),
                             std::string(testing::kStarterGeneration), foundation::Uuid::random().lowercaseText()});
  }

  foundation::testing::TemporaryDirectory root_;
  std::string brokerSocket_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::unique_ptr<TestPackage> package_;
  std::unique_ptr<stand_ins::FixturePagesServer> pages_;
  std::unique_ptr<LiveChromium> chromium_;
  std::unique_ptr<testing::BrokerChild> broker_;
  std::shared_ptr<Connection> connection_;
};

TEST_F(LiveRoadTest, ALeasedTabEvaluatesAChildSessionReachesTheOtherSiteAndLeasesDetachOnceAndAGoneTabIsTargetGone) {
  connection_ = connect();
  ASSERT_TRUE(connection_);
  const auto framesURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html");
  const auto tab = tabShowing(framesURL);
  ASSERT_TRUE(tab) << "no tab shows " << framesURL;
  const auto identity = callExtension("tabs", "get", {*tab});
  ASSERT_TRUE(identity.result) << identity.errorCode;
  EXPECT_EQ(*identity.result->find("id")->ifInteger(), *tab);
  EXPECT_GT(*identity.result->find("windowId")->ifInteger(), 0);
  EXPECT_EQ(callExtension("windows", "getAll", {}).errorCode, "METHOD_NOT_FOUND");

  // A lease attaches with focus emulation; the page answers through the debugger.
  {
    const std::lock_guard guard(connection_->lock());
    const auto leased = connection_->acquireDebuggerLease(*tab, within(10s));
    ASSERT_TRUE(leased) << leased.error().code();
  }
  EXPECT_EQ(evaluate(*tab, "1+1"), Json(2));
  EXPECT_EQ(evaluate(*tab, "document.hasFocus()"), Json(true));

  // The other site's frame is a target of its own, reached by a flat child session of the tab.
  std::string subscription;
  {
    const std::lock_guard guard(connection_->lock());
    auto prepared = connection_->prepareFlatSessionRouting(*tab, within(10s));
    ASSERT_TRUE(prepared) << prepared.error().code();
    subscription = *prepared;
  }
  const auto autoAttach = sendCommand({{"tabId", *tab}}, "Target.setAutoAttach",
                                      {{"autoAttach", true}, {"waitForDebuggerOnStart", false}, {"flatten", true}});
  ASSERT_TRUE(autoAttach.result) << autoAttach.errorCode;
  std::optional<std::string> childSession;
  const auto until = HostLinkClock::now() + 20s;
  while (!childSession && HostLinkClock::now() < until) {
    const std::lock_guard guard(connection_->lock());
    auto event = connection_->waitForDebuggerEvent(subscription, until);
    ASSERT_TRUE(event) << event.error().code();
    if (!*event || (*event)->method != "Target.attachedToTarget") continue;
    const Json parameters((*event)->parameters);
    const auto* url = parameters.find("targetInfo") ? parameters.find("targetInfo")->findString("url") : nullptr;
    if (url != nullptr && url->starts_with(pages_->url(stand_ins::kFixtureSiteB, "/"))) {
      childSession = *parameters.findString("sessionId");
    }
  }
  ASSERT_TRUE(childSession) << "no child session for the other site's frame";
  EXPECT_EQ(evaluate(*tab, "location.host", childSession),
            Json(std::string(stand_ins::kFixtureSiteB) + ":" + std::to_string(pages_->port())));
  EXPECT_EQ(sendCommand({{"tabId", *tab}, {"sessionId", "not-a-session-of-this-tab"}}, "Runtime.evaluate",
                        {{"expression", "1"}})
                .errorCode,
            "browserProgram.zurireviResponseInvalid");
  const auto requests = pages_->requests();
  EXPECT_TRUE(std::ranges::any_of(requests, [&](const auto& request) {
    return request.target == "/pages/child.html" &&
           request.header("Host") == std::string(stand_ins::kFixtureSiteB) + ":" + std::to_string(pages_->port());
  }));

  // Two leases, one detach: the first release leaves the debugger attached, the second detaches it.
  {
    const std::lock_guard guard(connection_->lock());
    ASSERT_TRUE(connection_->acquireDebuggerLease(*tab, within(10s)));
    EXPECT_EQ(connection_->debuggerLeaseCount(*tab), 2);
    ASSERT_TRUE(connection_->releaseDebuggerLease(*tab, within(10s)));
  }
  EXPECT_EQ(evaluate(*tab, "2+2"), Json(4));
  {
    const std::lock_guard guard(connection_->lock());
    ASSERT_TRUE(connection_->releaseDebuggerLease(*tab, within(10s)));
    EXPECT_EQ(connection_->debuggerLeaseCount(*tab), 0);
  }
  EXPECT_EQ(sendCommand({{"tabId", *tab}}, "Runtime.evaluate", {{"expression", "1"}}).errorCode, "NOT_ATTACHED");

  // A tab that closed under its lease: every call on it is TARGET_GONE, and its lease is forgotten.
  {
    const std::lock_guard guard(connection_->lock());
    ASSERT_TRUE(connection_->acquireDebuggerLease(*tab, within(10s)));
  }
  ASSERT_EQ(evaluate(*tab, "window.open('/pages/done.html', '_blank') !== null"), Json(true));
  const auto popup = tabShowing(pages_->url(stand_ins::kFixtureSiteA, "/pages/done.html"));
  ASSERT_TRUE(popup);
  {
    const std::lock_guard guard(connection_->lock());
    ASSERT_TRUE(connection_->acquireDebuggerLease(*popup, within(10s)));
    ASSERT_TRUE(connection_->prepareFlatSessionRouting(*popup, within(10s)));
  }
  EXPECT_EQ(evaluate(*popup, "document.title"), Json("Done"));
  (void)evaluate(*popup, "window.close()");
  // The debugger's detachment comes back as an onDetach event, which ends the tab's root attachment.
  EXPECT_TRUE(firstWithin(10s, [&]() -> std::optional<bool> {
    const std::lock_guard guard(connection_->lock());
    (void)connection_->pollZurireviEvents(HostLinkClock::now() + 200ms);
    return connection_->flatSessions().hasRoot(*popup) ? std::nullopt : std::optional(true);
  }));
  EXPECT_TRUE(firstWithin(10s, [&] {
    return callExtension("tabs", "get", {*popup}).errorCode == "TARGET_GONE" ? std::optional(true) : std::nullopt;
  }));
  EXPECT_EQ(sendCommand({{"tabId", *popup}}, "Runtime.evaluate", {{"expression", "1"}}).errorCode, "TARGET_GONE");
  {
    const std::lock_guard guard(connection_->lock());
    EXPECT_EQ(answerOf(connection_->callDebugger("attach", {JsonObject{{"tabId", *popup}}, "1.3"}, within(10s),
                                                 ZurireviResultContract::voidResult))
                  .errorCode,
              "TARGET_GONE");
    const auto stale = connection_->acquireDebuggerLease(*popup, within(10s));
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().payloadAs<ZurireviErrorPayload>().code, "NOT_ATTACHED");
    ASSERT_TRUE(connection_->discardGoneTabLease(*popup));
    EXPECT_EQ(connection_->debuggerLeaseCount(*popup), 0);
    // The tab the popup came from still has its lease and its attachment.
    EXPECT_EQ(connection_->debuggerLeaseCount(*tab), 1);
  }
  EXPECT_EQ(evaluate(*tab, "3+3"), Json(6));
  EXPECT_TRUE(connection_->isAlive());
}

TEST_F(LiveRoadTest, LargeMessagesCrossInChunksBothWaysAndADownloadReachesItsSubscriptionsUntilComplete) {
  connection_ = connect();
  ASSERT_TRUE(connection_);
  const auto tab = tabShowing(pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html"));
  ASSERT_TRUE(tab);
  lease(*tab);
  ASSERT_FALSE(HasFailure());
  // A mebibyte answer leaves the extension in chunks; a long expression reaches it in chunks of the host.
  EXPECT_EQ(evaluate(*tab, "'x'.repeat(1048576)"), Json(std::string(1'048'576, 'x')));
  EXPECT_EQ(evaluate(*tab, "'" + std::string(700'000, 'y') + "'.length"), Json(700'000));

  std::string created;
  std::string changed;
  {
    const std::lock_guard guard(connection_->lock());
    using Name = CorvaneZurireviDownloadEventName;
    auto createdSubscription = connection_->subscribeDownloadEvents(Name::created, within(10s));
    auto changedSubscription = connection_->subscribeDownloadEvents(Name::changed, within(10s));
    ASSERT_TRUE(createdSubscription && changedSubscription);
    created = *createdSubscription;
    changed = *changedSubscription;
  }
  (void)evaluate(*tab, "location.assign('/download/attachment/report.txt')");

  std::optional<Json> item;
  bool complete = false;
  const auto until = HostLinkClock::now() + 20s;
  while (!complete && HostLinkClock::now() < until) {
    const std::lock_guard guard(connection_->lock());
    ASSERT_TRUE(connection_->pollZurireviEvents(HostLinkClock::now() + 200ms));
    auto& subscriptions = connection_->subscriptions();
    for (auto event = subscriptions.dequeueDownload(created); event && *event;
         event = subscriptions.dequeueDownload(created)) {
      item = (*event)->payload;
    }
    for (auto event = subscriptions.dequeueDownload(changed); event && *event;
         event = subscriptions.dequeueDownload(changed)) {
      const auto* state = (*event)->payload.find("state");
      if (state != nullptr && state->findString("current") != nullptr && *state->findString("current") == "complete") {
        complete = true;
      }
    }
  }
  ASSERT_TRUE(item) << "no download was created";
  EXPECT_EQ(*item->findString("url"), pages_->url(stand_ins::kFixtureSiteA, "/download/attachment/report.txt"));
  EXPECT_TRUE(complete);
  EXPECT_TRUE(
      foundation::testing::waitForFileContaining(downloads() / "report.txt", "fixture download report.txt\n", 10s));
  {
    const std::lock_guard guard(connection_->lock());
    EXPECT_TRUE(connection_->unsubscribeDownloadEvents(created, within(10s)));
    EXPECT_TRUE(connection_->unsubscribeDownloadEvents(changed, within(10s)));
  }
}

// One "connection.call" through the provider's broker client; `dispatched` counts its progress frames.
CallAnswer brokerCall(CorvaneZurireviBrowserConnectionBrokerClient& client, const BrowserConnectionBrokerTarget& target,
                      std::string_view ns, std::string_view method, JsonArray arguments, int& dispatched) {
  return answerOf(client.request("connection.call", target,
                                 {{"namespace", ns},
                                  {"method", method},
                                  {"arguments", std::move(arguments)},
                                  {"resultContract", "required"},
                                  {"interruptMethods", JsonArray{}},
                                  {"preserveConnectionOnResponseSilence", false},
                                  {"timeoutMs", 10'000}},
                                 [&] { ++dispatched; }));
}

JsonArray evaluation(std::int64_t tab, std::string_view expression) {
  return {JsonObject{{"tabId", tab}}, "Runtime.evaluate",
          JsonObject{{"expression", expression}, {"returnByValue", true}}};
}

TEST_F(LiveRoadTest, TheBrokerProcessAndTheProvidersClientDriveATabAndAClosedClientsLeasesAreAllReleased) {
  startBroker();
  ASSERT_FALSE(HasFailure());
  const auto client = brokerClient();
  const auto record = firstWithin(60s, [&]() -> std::optional<CorvaneZurireviBrowserDiscoveryRecord> {
    auto inventory = listBrowserConnections(*client);
    if (!inventory || inventory->records.empty()) return std::nullopt;
    return inventory->records.front();
  });
  ASSERT_TRUE(record) << "the broker holds no connection:\n" << brokerDiagnostics();
  const BrowserConnectionBrokerTarget target{record->browserInstanceID, record->connectionID};
  CorvaneZurireviBrowserConnection connection(*record, client);

  int dispatched = 0;
  const auto framesURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html");
  const auto tab = firstWithin(20s, [&]() -> std::optional<std::int64_t> {
    const auto tabs = brokerCall(*client, target, "tabs", "query", {JsonObject{}}, dispatched);
    for (const auto& shown : tabs.result && tabs.result->ifArray() ? *tabs.result->ifArray() : JsonArray{}) {
      const auto* url = shown.findString("url");
      if (url != nullptr && *url == framesURL) return *shown.find("id")->ifInteger();
    }
    return std::nullopt;
  });
  ASSERT_TRUE(tab) << "no tab shows " << framesURL;

  // A call that reaches the host reports its dispatch once, before its answer.
  ASSERT_TRUE(connection.acquireDebuggerLease(*tab, std::chrono::steady_clock::now() + 10s));
  dispatched = 0;
  const auto sum = brokerCall(*client, target, "debugger", "sendCommand", evaluation(*tab, "1+1"), dispatched);
  ASSERT_TRUE(sum.result) << sum.errorCode;
  EXPECT_EQ(*sum.result->find("result")->find("value"), Json(2));
  EXPECT_EQ(dispatched, 1);
  // One refused before it is sent reports none.
  dispatched = 0;
  JsonArray stranger = evaluation(*tab, "1");
  stranger[0] = JsonObject{{"tabId", *tab}, {"sessionId", "not-a-session-of-this-tab"}};
  EXPECT_FALSE(brokerCall(*client, target, "debugger", "sendCommand", std::move(stranger), dispatched).result);
  EXPECT_EQ(dispatched, 0);

  // A client holding two leases on the tab goes away: the broker releases both, which detaches the tab
  // once, so another client finds the debugger gone and attaches it afresh.
  ASSERT_TRUE(connection.acquireDebuggerLease(*tab, std::chrono::steady_clock::now() + 10s));
  client->disconnect();
  const auto other = brokerClient();
  const auto detached = firstWithin(10s, [&]() -> std::optional<std::string> {
    const auto answer = brokerCall(*other, target, "debugger", "sendCommand", evaluation(*tab, "1"), dispatched);
    return answer.errorCode.empty() ? std::nullopt : std::optional(answer.errorCode);
  });
  EXPECT_EQ(detached, "NOT_ATTACHED");
  CorvaneZurireviBrowserConnection otherConnection(*record, other);
  ASSERT_TRUE(otherConnection.acquireDebuggerLease(*tab, std::chrono::steady_clock::now() + 10s));
  const auto again = brokerCall(*other, target, "debugger", "sendCommand", evaluation(*tab, "2+3"), dispatched);
  ASSERT_TRUE(again.result) << again.errorCode;
  EXPECT_EQ(*again.result->find("result")->find("value"), Json(5));
  EXPECT_TRUE(otherConnection.releaseDebuggerLease(*tab, std::chrono::steady_clock::now() + 10s));
}

}  // namespace
}  // namespace browser_provider
