#pragma once
// For the live road's tests: the road every DevTools command of a browser program takes, with nothing
// standing in but the extension. Debian's chromium on the test's desktop with the stand-in extension, the
// real native host chromium starts from our registration, and either the broker's host connection
// reaching it through the record the host published or the provider in broker mode in front of it. The
// pages are the fixture pages under two site names.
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

#include "browser_provider/broker/broker_settings.hpp"
#include "browser_provider/broker/testing/broker_child.hpp"
#include "browser_provider/tests/live_road/live_chromium.hpp"
#include "browser_provider/tests/live_road/live_road_calls.hpp"
#include "browser_provider/tests/live_road/live_road_package.hpp"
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
#include "platform/desktop/testing/desktop_session.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace browser_provider::live_road {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Connection = CorvaneZurireviNativeHostConnection;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using foundation::testing::buildPath;
using foundation::testing::readTestFile;


inline HostLinkDeadline within(std::chrono::milliseconds delay) { return HostLinkClock::now() + delay; }

// Each test has a desktop, a package, the pages and a chromium of its own; it opens the host connection
// itself (`connect`) or starts the broker (`startBroker`) and talks to it through `brokerClient`.
class LiveRoadFixture : public ::testing::Test {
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
                                               pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html"),
                                               extraChromiumArguments_);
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
    const auto leased = connection_->acquireDebuggerLease(tab, within(kWaitLimit));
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
                                   foundation::Uuid::random().lowercaseText(), within(kWaitLimit), package_->check());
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
                                                       {within(kWaitLimit), nullptr, {}, std::nullopt, false});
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
                                              within(kWaitLimit), ZurireviResultContract::value));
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
    return firstWithin(kWaitLimit, [&]() -> std::optional<std::int64_t> {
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
    std::vector<std::string> variables{
        std::string(broker_variable::socket) + "=" + brokerSocket_,
        std::string(broker_variable::nonce) + "=" + std::string(testing::kBrokerNonce),
        std::string(broker_variable::runtimeGeneration) + "=" + std::string(testing::kStarterGeneration),
        std::string(broker_variable::listenerDescriptor) + "=0",
        std::string(broker_variable::parentProcessID) + "=" + std::to_string(::getpid())};
    for (const auto& [name, value] : homes()) variables.push_back(name + "=" + value);
    // Bound and made the user's own, as the runtime hands it over; the provider's client checks both.
    const int listener = testing::boundSocket(brokerSocket_);
    fs::permissions(brokerSocket_, fs::perms(0600));
    broker_ = std::make_unique<testing::BrokerChild>(variables, listener, package_->provider.string());
    ::close(listener);
    ASSERT_TRUE(broker_->outputLine()) << broker_->errorLine(1s).value_or("no diagnostics");
  }

  // The broker started, a client of it in `client` and the one connection it holds in `record`.
  void startBrokerWithItsConnection(std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient>& client,
                                    CorvaneZurireviBrowserDiscoveryRecord& record) {
    startBroker();
    if (HasFatalFailure()) return;
    client = brokerClient();
    const auto held = brokerRecord(*client);
    ASSERT_TRUE(held) << "the broker holds no connection:\n" << brokerDiagnostics();
    record = *held;
  }

  // What the provider's modes are started with, as the runtime and the application start them, once the
  // broker runs.
  std::vector<std::string> providerEnvironment() const {
    std::vector<std::string> environment = session_->clientEnvironment();
    environment.push_back(std::string(broker_variable::socket) + "=" + brokerSocket_);
    environment.push_back(std::string(broker_variable::nonce) + "=" + std::string(testing::kBrokerNonce));
    environment.push_back(std::string(broker_variable::runtimeGeneration) + "=" +
                          std::string(testing::kStarterGeneration));
    for (const auto& [name, value] : homes()) environment.push_back(name + "=" + value);
    return environment;
  }

  // What the broker wrote to its standard error so far, for a failure message.
  std::string brokerDiagnostics() const {
    std::string lines;
    for (auto line = broker_->errorLine(500ms); line; line = broker_->errorLine(500ms)) lines += *line + "\n";
    return lines;
  }

  // What a client of the broker, or of whatever listens at `socket` in front of it, is made with.
  BrokerClientSettings brokerClientSettings(std::optional<std::string> socket = std::nullopt) const {
    return BrokerClientSettings{socket.value_or(brokerSocket_), std::string(testing::kBrokerNonce),
                                std::string(testing::kStarterGeneration), foundation::Uuid::random().lowercaseText()};
  }
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> brokerClient(
      std::optional<std::string> socket = std::nullopt) const {
    return std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(brokerClientSettings(std::move(socket)));
  }

  foundation::testing::TemporaryDirectory root_;
  std::string brokerSocket_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::unique_ptr<TestPackage> package_;
  // What a test's chromium is started with beyond the usual, set before SetUp.
  std::vector<std::string> extraChromiumArguments_;
  std::unique_ptr<stand_ins::FixturePagesServer> pages_;
  std::unique_ptr<LiveChromium> chromium_;
  std::unique_ptr<testing::BrokerChild> broker_;
  std::shared_ptr<Connection> connection_;
};

}  // namespace browser_provider::live_road
