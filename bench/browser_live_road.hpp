#pragma once
// For the browser benchmarks: the live road (a desktop of its own, Debian's chromium with the stand-in
// extension, our staged native host and the provider in broker mode, started as the runtime starts it,
// over the fixture pages), and a headless chromium page over its debugging pipe for the direct baselines.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "browser_provider/broker/testing/broker_child.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_debugging_pipe.hpp"
#include "browser_provider/tests/live_road/live_chromium.hpp"
#include "browser_provider/tests/live_road/live_road_calls.hpp"
#include "browser_provider/tests/live_road/live_road_package.hpp"
#include "browser_provider/transport/broker_client/broker_connection_inventory.hpp"
#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace wayfern::bench {

namespace browser_road {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace browser_provider;
namespace broker_testing = browser_provider::testing;
using foundation::Json;
using foundation::JsonObject;
using foundation::testing::buildPath;

// The broker as the runtime starts it, from `provider` (a package's copy) with `homes`; its diagnostics
// are read on a thread so that the broker never waits on a full pipe.
class BrokerProcess {
 public:
  BrokerProcess(const fs::path& generation, const broker_testing::BrokerHomes& homes, const fs::path& provider)
      : socketPath_((generation / "broker.sock").string()) {
    if (::mkdir(generation.c_str(), 0700) != 0) throw std::runtime_error("cannot make the broker's folder");
    const int listener = broker_testing::boundSocket(socketPath_);
    // The client takes only a socket of this user with mode 0600, as the runtime leaves it.
    if (::chmod(socketPath_.c_str(), 0600) != 0) throw std::runtime_error("cannot make the broker's socket private");
    broker_ = std::make_unique<broker_testing::BrokerChild>(broker_testing::brokerEnvironment(socketPath_, homes),
                                                            listener, provider.string());
    ::close(listener);
    if (!broker_->outputLine()) throw std::runtime_error("the broker never said it was ready");
    diagnostics_ = std::jthread([this](const std::stop_token& stop) {
      while (!stop.stop_requested()) {
        const auto line = broker_->errorLine(200ms);
        if (line && line->find(R"("browser.helperConnected")") != std::string::npos) ++connectedHosts_;
      }
    });
  }
  ~BrokerProcess() {
    diagnostics_.request_stop();
    diagnostics_.join();
  }
  BrokerProcess(const BrokerProcess&) = delete;
  BrokerProcess& operator=(const BrokerProcess&) = delete;

  // Waits until `count` hosts were reported connected.
  void awaitConnectedHosts(int count, std::chrono::seconds timeout = 30s) const {
    for (const auto deadline = std::chrono::steady_clock::now() + timeout; connectedHosts_.load() < count;) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the broker did not connect the hosts");
      std::this_thread::sleep_for(20ms);
    }
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client(std::string clientID) const {
    return std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
        BrokerClientSettings{socketPath_, std::string(broker_testing::kBrokerNonce), std::nullopt,
                             std::move(clientID)});
  }
  pid_t processID() const { return broker_->processID(); }

 private:
  std::string socketPath_;
  std::unique_ptr<broker_testing::BrokerChild> broker_;
  std::atomic<int> connectedHosts_ = 0;
  std::jthread diagnostics_;
};

// A broker client, the connection record it lists and a tab of that connection.
struct LiveRoadTab {
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client;
  CorvaneZurireviBrowserDiscoveryRecord record;
  std::int64_t tab = 0;
};

class LiveRoad {
 public:
  explicit LiveRoad(std::string page = "/pages/index.html") : page_(std::move(page)) {
    auto session = platform::testing::DesktopSession::start();
    if (!session) throw std::runtime_error("no desktop session: " + session.error());
    session_ = std::move(*session);
    for (const auto* folder : {"config", "data", "cache"}) fs::create_directories(root_.path() / folder);
    package_.signForTheBroker();
    live_road::registerHost(root_.path(), package_.host);
    chromium_.emplace(*session_, root_.path(), pageURL());
    broker_.emplace(root_.path() / "g", homes(), package_.provider);
  }
  ~LiveRoad() {
    broker_.reset();
    chromium_.reset();
  }

  // A client of the broker, the connection it holds and the tab chromium opened on the page.
  LiveRoadTab connectedTab() const {
    auto client = broker_->client("bench-client");
    const auto record = live_road::firstWithin(60s, [&]() -> std::optional<CorvaneZurireviBrowserDiscoveryRecord> {
      auto inventory = listBrowserConnections(*client);
      if (!inventory || inventory->records.empty()) return std::nullopt;
      return inventory->records.front();
    });
    if (!record) throw std::runtime_error("the broker holds no connection to chromium's host");
    const BrowserConnectionBrokerTarget target{record->browserInstanceID, record->connectionID};
    const auto shown = pageURL();
    const auto tab = live_road::firstWithin(20s, [&]() -> std::optional<std::int64_t> {
      const auto tabs = client->request("connection.call", target,
                                        {{"namespace", "tabs"},
                                         {"method", "query"},
                                         {"arguments", foundation::JsonArray{JsonObject{}}},
                                         {"resultContract", "required"},
                                         {"timeoutMs", 10000}});
      for (const auto& each : tabs && tabs->ifArray() ? *tabs->ifArray() : foundation::JsonArray{}) {
        const auto* url = each.findString("url");
        if (url != nullptr && *url == shown) return *each.find("id")->ifInteger();
      }
      return std::nullopt;
    });
    if (!tab) throw std::runtime_error("no tab shows " + shown);
    return {client, *record, *tab};
  }

  std::string pageURL() const { return pages_.url(stand_ins::kFixtureSiteA, page_); }
  const fs::path& root() const { return root_.path(); }
  const stand_ins::FixturePagesServer& pages() const { return pages_; }

 private:
  broker_testing::BrokerHomes homes() const {
    return {{"XDG_CONFIG_HOME", (root_.path() / "config").string()},
            {"XDG_DATA_HOME", (root_.path() / "data").string()},
            {"XDG_CACHE_HOME", (root_.path() / "cache").string()},
            {"HOME", root_.path().string()}};
  }

  std::string page_;
  foundation::testing::TemporaryDirectory root_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  live_road::TestPackage package_{root_.path()};
  stand_ins::FixturePagesServer pages_{buildPath("STAND_IN_FIXTURE_PAGES")};
  std::optional<live_road::LiveChromium> chromium_;
  std::optional<BrokerProcess> broker_;
};

// A page of a headless chromium over its debugging pipe, attached as a flat session.
class PipePage {
 public:
  explicit PipePage(const fs::path& profile, const std::string& url = "about:blank") : browser_(start(profile)) {
    const auto target = browser_.command("Target.createTarget", JsonObject{{"url", url}});
    if (!target) throw std::runtime_error("no page: " + target.error());
    const auto attached = browser_.command(
        "Target.attachToTarget", JsonObject{{"targetId", *target->findString("targetId")}, {"flatten", true}});
    if (!attached) throw std::runtime_error("cannot attach to the page: " + attached.error());
    session_ = *attached->findString("sessionId");
  }

  // One command to the page and its answer.
  std::expected<Json, std::string> command(std::string_view method, const Json& parameters) {
    return browser_.command(method, parameters, session_, 30s);
  }

  broker_testing::ChromiumDebuggingPipe& browser() { return browser_; }
  const std::string& session() const { return session_; }

  // Microseconds of one evaluate of `expression` to its answer, a string of `expectedBytes` or more.
  double evaluate(std::size_t expectedBytes, std::string_view expression) {
    const auto start = std::chrono::steady_clock::now();
    const JsonObject parameters{{"expression", std::string(expression)}, {"returnByValue", true}};
    const auto answer = command("Runtime.evaluate", parameters);
    const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (!answer) throw std::runtime_error("the evaluate failed: " + answer.error());
    const auto* result = answer->find("result");
    const auto* value = result != nullptr ? result->findString("value") : nullptr;
    if (value == nullptr || value->size() < expectedBytes) throw std::runtime_error("the evaluate's answer is short");
    return elapsed;
  }

 private:
  static broker_testing::ChromiumDebuggingPipe start(const fs::path& profile) {
    fs::create_directories(profile);
    auto browser = broker_testing::ChromiumDebuggingPipe::start(profile);
    if (!browser) throw std::runtime_error("chromium did not start: " + browser.error());
    return std::move(*browser);
  }

  broker_testing::ChromiumDebuggingPipe browser_;
  std::string session_;
};

}  // namespace browser_road

}  // namespace wayfern::bench
