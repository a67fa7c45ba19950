// The road of a browser command through the connection broker, timed with the real broker process (the
// provider in broker mode, started as the runtime starts it from a package of the benchmark's own whose
// manifest, signed with the build's key, lists our native host) and the provider's real broker client.
//   BrokerOneMiBEvaluateInChromiumAgainstTheDebuggingPipe: a Runtime.evaluate answering a 1 MiB string
//     in a tab of Debian's chromium through client, broker, our staged host and the stand-in extension,
//     against the same command to a headless chromium over --remote-debugging-pipe.
// The others put the stand-in bridge host, answering every command from its script, in the host's place:
//   BrokerTinyCommandAgainstTheHostDirectly: a Runtime.evaluate with a small answer through client, broker
//     and host, against the same request written straight to a host over its socket; the added latency
//     is the difference (median, and the 99th percentile against the direct median).
//   Broker16MiBResultAgainstAUnixSocketEcho: a Runtime.evaluate answering a 16 MiB string, against a
//     16 MiB frame echoed back over one Unix socket; beside them, the same answer read straight from a
//     host (direct_host_us), where the broker's own share shows.
//   BrokerIdleCPUWith64ClientsAnd4Hosts: the broker's own CPU time over 10 s with 4 hosts connected and
//     64 greeted clients that ask nothing, against the same broker alone over 10 s before they came.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/browser_live_road.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/broker/testing/broker_child.hpp"
#include "browser_provider/broker/testing/stand_in_host_package.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_debugging_pipe.hpp"
#include "browser_provider/tests/live_road/live_chromium.hpp"
#include "browser_provider/tests/live_road/live_road_calls.hpp"
#include "browser_provider/tests/live_road/live_road_package.hpp"
#include "browser_provider/transport/broker_client/broker_connection_inventory.hpp"
#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "browser_provider/transport/host_link/testing/greeted_host.hpp"
#include "browser_provider/transport/host_link/testing/scripted_bridge_host.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace browser_provider;
namespace broker_testing = browser_provider::testing;
using wayfern::bench::browser_road::BrokerProcess;
using wayfern::bench::browser_road::LiveRoad;
using wayfern::bench::browser_road::PipePage;
using foundation::Json;
using foundation::JsonObject;
using foundation::testing::buildPath;

constexpr std::size_t kLargeResultBytes = 16u << 20;
constexpr std::string_view kLargeResult = R"({"result":{"type":"string","value":"$string"}})";
constexpr int kDirectRounds = 10;
constexpr int kIdleClients = 64;
constexpr int kIdleHosts = 4;
// A second in the suite's short run.
const std::chrono::seconds kIdleSpan(wayfern::bench::measuredOrShort(10, 1));
// What the page would run; the hosts answer from their scripts whatever it is.
constexpr std::string_view kExpression = "'x'.repeat(n)";

std::string text(const Json& value) { return foundation::writeJson(value).value(); }

// The host's answer to every command: `result`, its string "$string" a string of the served size.
std::string servedAnswer(std::string_view result) {
  return R"({"kind":"api:result","requestId":"$requestId","result":)" + std::string(result) + "}";
}

// The host's answers to the lease the benchmark takes on tab 5 (attach, then focus emulation), then the
// same answer to every command.
std::vector<std::string> leasedThenServing(std::size_t stringBytes, std::string_view result) {
  return {"read", "answer " + servedAnswer("null"), "read", "answer " + servedAnswer("{}"),
          "serve " + std::to_string(stringBytes) + " " + servedAnswer(result)};
}

// The debugger command's arguments: Runtime.evaluate of `expression` in tab `tab`.
Json evaluateArguments(std::int64_t tab, std::string_view expression) {
  return foundation::JsonArray{JsonObject{{"tabId", tab}}, Json("Runtime.evaluate"),
                               JsonObject{{"expression", std::string(expression)}, {"returnByValue", true}}};
}

JsonObject evaluateCall(std::int64_t tab, std::string_view expression) {
  return {{"namespace", "debugger"},
          {"method", "sendCommand"},
          {"arguments", evaluateArguments(tab, expression)},
          {"resultContract", "required"},
          {"timeoutMs", 30000}};
}

// The broker with stand-in hosts: a package whose manifest lists the stand-in host as our native host,
// and homes of its own where the hosts publish.
class BrokerRoad {
 public:
  ~BrokerRoad() { hosts_.clear(); }

  BrokerProcess& startBroker() { return broker_.emplace(root_.path() / "g", homes_, package_.provider()); }
  BrokerProcess& broker() { return *broker_; }

  // A host publishing as browser `browser-instance-<number>` with our team, greeting the broker, then
  // `steps`.
  void startHost(std::vector<std::string> steps, int number = 1) {
    const JsonObject record{{"browserInstanceId", "browser-instance-" + std::to_string(number)},
                            {"hostSigningTeamIdentifier", package_.team()}};
    steps.insert(steps.begin(), {"publish " + text(record), "accept", "ready"});
    hosts_.push_back(std::make_unique<broker_testing::ScriptedBridgeHost>(root_.path(), location_, steps));
    (void)hosts_.back()->published();
  }

  const fs::path& root() const { return root_.path(); }

 private:
  foundation::testing::TemporaryDirectory root_;
  broker_testing::StandInHostPackage package_{root_.path()};
  broker_testing::BrokerHomes homes_{{"XDG_DATA_HOME", (root_.path() / "d").string()},
                                     {"XDG_CACHE_HOME", (root_.path() / "c").string()},
                                     {"HOME", root_.path().string()}};
  native_host_discovery::CorvaneZurireviNativeHostDiscoveryLocation location_ =
      native_host_discovery::defaultDiscoveryLocation(platform::ApplicationLocations(platform::Environment::of(homes_)))
          .value();
  std::vector<std::unique_ptr<broker_testing::ScriptedBridgeHost>> hosts_;
  std::optional<BrokerProcess> broker_;
};

// A client of the broker with a lease on a tab, ready to evaluate in it.
class LeasedClient {
 public:
  LeasedClient(std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client,
               BrowserConnectionBrokerTarget target, std::int64_t tab)
      : client_(std::move(client)), target_(std::move(target)), tab_(tab) {
    auto lease = client_->request("debugger.lease.acquire", target_, {{"tabId", tab_}, {"timeoutMs", 10000}});
    if (!lease) throw std::runtime_error("no lease: " + lease.error().code());
  }
  // Tab 5 of the stand-in host.
  explicit LeasedClient(BrokerRoad& road)
      : LeasedClient(connectedClient(road), {"browser-instance-1", "connection-1"}, 5) {}

  // Microseconds of one evaluate of `expression` to its answer, a string of `expectedBytes` or more.
  double evaluate(std::size_t expectedBytes, std::string_view expression = kExpression) const {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = client_->request("connection.call", target_, evaluateCall(tab_, expression));
    const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (!answer) throw std::runtime_error("the evaluate failed: " + answer.error().code());
    const auto* result = answer->find("result");
    const auto* value = result != nullptr ? result->findString("value") : nullptr;
    if (expectedBytes > 0 && (value == nullptr || value->size() < expectedBytes)) {
      throw std::runtime_error("the evaluate's answer is short");
    }
    return elapsed;
  }

 private:
  static std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> connectedClient(BrokerRoad& road) {
    road.broker().awaitConnectedHosts(1);
    return road.broker().client("bench-client");
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  BrowserConnectionBrokerTarget target_;
  std::int64_t tab_;
};

// A host of its own, greeted by the benchmark, to which the evaluate goes as the broker writes it.
class DirectHost {
 public:
  DirectHost(const fs::path& root, std::size_t stringBytes, std::string_view result)
      : host_(root, {"serve " + std::to_string(stringBytes) + " " + servedAnswer(result)}),
        channel_(broker_testing::openChannel(host_)) {}

  // Microseconds of one evaluate to its answer, read and decoded.
  double evaluate() const {
    const std::string requestID = foundation::Uuid::random().lowercaseText();
    const JsonObject message{{"kind", "api:call"},
                             {"requestId", requestID},
                             {"namespace", "debugger"},
                             {"method", "sendCommand"},
                             {"protocolVersion", "1"},
                             {"args", evaluateArguments(5, kExpression)}};
    const JsonObject request{{"kind", "bridge:request"},
                             {"protocolVersion", "2.0.0"},
                             {"browserInstanceId", host_.record.browserInstanceID},
                             {"connectionId", host_.record.connectionID},
                             {"runtimeGeneration", std::string(broker_testing::kGeneration)},
                             {"bridgeSessionId", foundation::Uuid::random().lowercaseText()},
                             {"requestId", requestID},
                             {"message", message}};
    const auto start = std::chrono::steady_clock::now();
    if (!writeFrame(BrowserProgramJSONValue(Json(request)), channel_->descriptor(), kBridgeFrameBytes,
                    BrowserProgramResource::bridgeFrameBytes)) {
      throw std::runtime_error("cannot write to the host");
    }
    const auto answer = readFrameBeforeDeadline(channel_->descriptor(), HostLinkClock::now() + 30s, "bench");
    const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (!answer) throw std::runtime_error("the host did not answer");
    return elapsed;
  }

 private:
  broker_testing::GreetedHost host_;
  std::unique_ptr<CorvaneZurireviHostChannel> channel_;
};

void BrokerTinyCommandAgainstTheHostDirectly(benchmark::State& state) {
  platform::ignoreBrokenPipeSignal();
  constexpr std::string_view kTinyResult = R"({"result":{"type":"number","value":2}})";
  BrokerRoad road;
  road.startHost(leasedThenServing(0, kTinyResult));
  road.startBroker();
  const LeasedClient client(road);

  // The same request as the broker writes it, straight to a host of its own.
  const DirectHost direct(road.root(), 0, kTinyResult);

  std::vector<double> viaBroker, straight;
  bool brokerFirst = true;
  for (auto _ : state) {
    if (brokerFirst) {
      viaBroker.push_back(client.evaluate(0));
      straight.push_back(direct.evaluate());
    } else {
      straight.push_back(direct.evaluate());
      viaBroker.push_back(client.evaluate(0));
    }
    brokerFirst = !brokerFirst;
  }
  const double brokerMedian = wayfern::bench::medianOf(viaBroker);
  const double directMedian = wayfern::bench::medianOf(straight);
  const double brokerP99 = wayfern::bench::percentileOf(viaBroker, 0.99);
  state.counters["figure_us"] = brokerMedian;
  state.counters["figure_p99_us"] = brokerP99;
  state.counters["baseline_us"] = directMedian;
  state.counters["baseline_p99_us"] = wayfern::bench::percentileOf(straight, 0.99);
  state.counters["added_us"] = brokerMedian - directMedian;
  state.counters["added_p99_us"] = brokerP99 - directMedian;
}
BENCHMARK(BrokerTinyCommandAgainstTheHostDirectly)
    ->Iterations(wayfern::bench::measuredOrShort(2000))
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void Broker16MiBResultAgainstAUnixSocketEcho(benchmark::State& state) {
  platform::ignoreBrokenPipeSignal();
  BrokerRoad road;
  road.startHost(leasedThenServing(kLargeResultBytes, kLargeResult));
  road.startBroker();
  const LeasedClient client(road);

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("socketpair");
  const foundation::UniqueDescriptor near(pair[0]), far(pair[1]);
  const std::string message = std::string(4, '\0') + std::string(kLargeResultBytes, 'x');
  std::jthread echo([&](const std::stop_token& stop) {
    std::string received(message.size(), '\0');
    while (!stop.stop_requested()) {
      std::size_t have = 0;
      while (have < received.size()) {
        const auto count = ::read(far.get(), received.data() + have, received.size() - have);
        if (count <= 0) return;
        have += static_cast<std::size_t>(count);
      }
      for (std::size_t sent = 0; sent < received.size();) {
        const auto count = ::write(far.get(), received.data() + sent, received.size() - sent);
        if (count <= 0) return;
        sent += static_cast<std::size_t>(count);
      }
    }
  });
  std::string back(message.size(), '\0');
  const auto echoed = [&] {
    const auto start = std::chrono::steady_clock::now();
    std::jthread writer([&] {
      for (std::size_t sent = 0; sent < message.size();) {
        const auto count = ::write(near.get(), message.data() + sent, message.size() - sent);
        if (count <= 0) return;
        sent += static_cast<std::size_t>(count);
      }
    });
    for (std::size_t have = 0; have < back.size();) {
      const auto count = ::read(near.get(), back.data() + have, back.size() - have);
      if (count <= 0) throw std::runtime_error("the echo ended");
      have += static_cast<std::size_t>(count);
    }
    writer.join();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  };
  wayfern::bench::measureSideBySide(state, [&] { return client.evaluate(kLargeResultBytes); }, echoed);
  state.counters["result_MiB"] = static_cast<double>(kLargeResultBytes) / (1 << 20);
  // Where the broker's share shows: the same answer read straight from a host of its own.
  const DirectHost direct(road.root(), kLargeResultBytes, kLargeResult);
  std::vector<double> straight;
  for (int round = 0; round < kDirectRounds; ++round) straight.push_back(direct.evaluate());
  state.counters["direct_host_us"] = wayfern::bench::medianOf(straight);
  echo.request_stop();
  ::shutdown(near.get(), SHUT_RDWR);
}
BENCHMARK(Broker16MiBResultAgainstAUnixSocketEcho)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The process's user and system time so far, in seconds.
double cpuSecondsOf(pid_t process) {
  std::ifstream file("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  if (!std::getline(file, line)) throw std::runtime_error("cannot read the broker's stat");
  // The fields after the command's closing parenthesis, from the third (state) on: utime and stime are
  // the 14th and 15th of the whole line.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) user = std::stoull(field);
    if (index == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The share of one core the process used over `span`, in percent.
double idleCorePercent(pid_t process, std::chrono::seconds span) {
  const double before = cpuSecondsOf(process);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return 100 * (cpuSecondsOf(process) - before) / seconds;
}

void BrokerIdleCPUWith64ClientsAnd4Hosts(benchmark::State& state) {
  platform::ignoreBrokenPipeSignal();
  for (auto _ : state) {
    BrokerRoad road;
    BrokerProcess& broker = road.startBroker();
    std::this_thread::sleep_for(1s);
    const double alone = idleCorePercent(broker.processID(), kIdleSpan);

    for (int host = 1; host <= kIdleHosts; ++host) road.startHost({"hold"}, host);
    broker.awaitConnectedHosts(kIdleHosts);
    std::vector<std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient>> clients;
    for (int index = 0; index < kIdleClients; ++index) {
      clients.push_back(broker.client("idle-client-" + std::to_string(index)));
      const BrowserConnectionBrokerTarget target{"browser-instance-" + std::to_string(index % kIdleHosts + 1),
                                                 "connection-1"};
      if (auto status = clients.back()->request("connection.status", target, {}); !status) {
        state.SkipWithError(("a client was not served: " + status.error().code()).c_str());
        return;
      }
    }
    std::this_thread::sleep_for(1s);
    state.counters["figure_percent"] = idleCorePercent(broker.processID(), kIdleSpan);
    state.counters["baseline_percent"] = alone;
  }
  // The kernel counts CPU time in clock ticks: a figure of 0 is below one tick over the span.
  state.counters["resolution_percent"] =
      100.0 / (static_cast<double>(::sysconf(_SC_CLK_TCK)) * static_cast<double>(kIdleSpan.count()));
  state.counters["clients"] = kIdleClients;
  state.counters["hosts"] = kIdleHosts;
}
BENCHMARK(BrokerIdleCPUWith64ClientsAnd4Hosts)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The live road: Debian's chromium with the stand-in extension on a desktop session of its own, the real
// native host it starts from our registration, the broker from our package and its client, beside a
// second chromium, headless, given the same command over --remote-debugging-pipe.
void BrokerOneMiBEvaluateInChromiumAgainstTheDebuggingPipe(benchmark::State& state) {
  platform::ignoreBrokenPipeSignal();
  constexpr std::size_t kOneMiB = 1u << 20;
  const std::string expression = "'x'.repeat(" + std::to_string(kOneMiB) + ")";
  LiveRoad road;
  const auto shown = road.connectedTab();
  const LeasedClient client(shown.client, {shown.record.browserInstanceID, shown.record.connectionID}, shown.tab);
  PipePage pipe(road.root() / "pipe-profile");
  wayfern::bench::measureSideBySide(state, [&] { return client.evaluate(kOneMiB, expression); },
                                    [&] { return pipe.evaluate(kOneMiB, expression); });
  state.counters["result_MiB"] = 1;
}
BENCHMARK(BrokerOneMiBEvaluateInChromiumAgainstTheDebuggingPipe)
    ->Iterations(wayfern::bench::measuredOrShort(30))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
