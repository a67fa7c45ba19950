// The responses relay against a direct connection to the maker stand-in: streamed throughput and the
// time to the first body byte (medians, the two alternating in one process), requests per second with
// 32 clients, and the relay's resident memory while 32 streams are open (beside its own before them).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/side_by_side.hpp"
#include "relay/tests/relay_process.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace {

using namespace std::chrono_literals;
using relay::testing::kMakerToken;

const std::string kBenchBody = R"({"model":"nlm-6-astra","input":"hi"})";

// The stand-in and the relay, shared by all benchmarks of the run.
struct RelayBenchSetup {
  stand_ins::MakerModelServiceStandIn maker;
  std::unique_ptr<relay::testing::RelayProcess> relay;
  std::uint16_t relayPort = 0;

  RelayBenchSetup() {
    relay = std::make_unique<relay::testing::RelayProcess>(relay::testing::RelayUpstreamPorts{maker.port(), 1});
    relayPort = relay->readiness().value_or(0);
    relay->command(R"({"protocolVersion":2,"id":1,"action":"prepareCorvane","epoch":1,"accessToken":")" + kMakerToken + "\"}");
  }
  static RelayBenchSetup& shared() {
    static RelayBenchSetup setup;
    return setup;
  }
};

struct Transfer {
  CURL* easy = curl_easy_init();
  curl_slist* headers = nullptr;
  std::size_t received = 0;
  std::chrono::steady_clock::time_point sent;
  std::chrono::steady_clock::duration firstByte{};

  explicit Transfer(bool throughRelay) {
    auto& setup = RelayBenchSetup::shared();
    headers = curl_slist_append(headers, "Content-Type: application/json");
    const std::string authorization = "Authorization: Bearer " + kMakerToken;
    headers = curl_slist_append(headers, authorization.c_str());
    headers = curl_slist_append(headers, "X-Corvane-Talvo-Model-Service: corvane");
    const std::string url = throughRelay ? "http://127.0.0.1:" + std::to_string(setup.relayPort) + "/llm/v1/responses"
                                         : "https://localhost:" + std::to_string(setup.maker.port()) + "/llm/v1/responses";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBenchBody.c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO, stand_ins::testCaCertificate().c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void* context) {
      auto& self = *static_cast<Transfer*>(context);
      if (self.received == 0) self.firstByte = std::chrono::steady_clock::now() - self.sent;
      self.received += size * count;
      return size * count;
    });
  }
  ~Transfer() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
  void reset() {
    received = 0;
    sent = std::chrono::steady_clock::now();
  }
};

void scriptStreams(std::size_t count, std::size_t events, std::size_t eventBytes) {
  const std::string event = R"({"type":"response.output_text.delta","delta":")" + std::string(eventBytes, 'x') + "\"}";
  stand_ins::StandInResponse answer = stand_ins::eventStreamAnswer(std::vector<std::string>(events, event));
  for (std::size_t i = 0; i < count; ++i) RelayBenchSetup::shared().maker.script(answer);
}

// One answer through `transfer`; what it measures, in microseconds: the whole transfer, or the time to
// its first body byte.
enum class TransferTime { whole, firstByte };

double timeOneAnswer(Transfer& transfer, std::size_t events, std::size_t eventBytes, TransferTime time) {
  scriptStreams(1, events, eventBytes);
  transfer.reset();
  if (curl_easy_perform(transfer.easy) != CURLE_OK) throw std::runtime_error("a transfer failed");
  const auto whole = std::chrono::steady_clock::now() - transfer.sent;
  return std::chrono::duration<double, std::micro>(time == TransferTime::whole ? whole : transfer.firstByte).count();
}

// Streamed pass-through, 512 events of 1 KiB per answer, through the relay against directly, alternating.
// The goal's figure is throughput_share: the relay's throughput as a share of the direct one.
void StreamedThroughputRelayAgainstDirect(benchmark::State& state) {
  Transfer relayed(true);
  Transfer direct(false);
  wayfern::bench::measureSideBySide(state, [&] { return timeOneAnswer(relayed, 512, 1024, TransferTime::whole); },
                                    [&] { return timeOneAnswer(direct, 512, 1024, TransferTime::whole); });
  state.counters["throughput_share"] = 1.0 / state.counters["ratio"];
}
BENCHMARK(StreamedThroughputRelayAgainstDirect)->UseRealTime()->Unit(benchmark::kMillisecond);

// Time from sending a request to the first body byte of a one-event answer, through the relay against
// directly, alternating; added_us is what the relay adds to the median.
void FirstByteRelayAgainstDirect(benchmark::State& state) {
  Transfer relayed(true);
  Transfer direct(false);
  wayfern::bench::measureSideBySide(state, [&] { return timeOneAnswer(relayed, 1, 64, TransferTime::firstByte); },
                                    [&] { return timeOneAnswer(direct, 1, 64, TransferTime::firstByte); });
  state.counters["added_us"] = state.counters["figure_us"] - state.counters["baseline_us"];
}
BENCHMARK(FirstByteRelayAgainstDirect)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 32 clients at once, each making one small request per round.
void smallAnswersWith32Clients(benchmark::State& state, bool throughRelay) {
  constexpr int kClients = 32;
  std::vector<std::unique_ptr<Transfer>> transfers;
  for (int i = 0; i < kClients; ++i) transfers.push_back(std::make_unique<Transfer>(throughRelay));
  CURLM* multi = curl_multi_init();
  for (auto _ : state) {
    state.PauseTiming();
    scriptStreams(kClients, 1, 64);
    state.ResumeTiming();
    for (auto& transfer : transfers) {
      transfer->reset();
      curl_multi_add_handle(multi, transfer->easy);
    }
    int running = kClients;
    while (running > 0) {
      curl_multi_perform(multi, &running);
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (auto& transfer : transfers) curl_multi_remove_handle(multi, transfer->easy);
  }
  curl_multi_cleanup(multi);
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK_CAPTURE(smallAnswersWith32Clients, direct, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(smallAnswersWith32Clients, relay, true)->UseRealTime()->Unit(benchmark::kMillisecond);

std::int64_t residentKiB(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoll(line.substr(6));
  }
  return 0;
}

// The relay's resident memory while 32 streams stay open, beside the same relay's before any stream.
void relayMemoryAt32Streams(benchmark::State& state) {
  auto& setup = RelayBenchSetup::shared();
  state.counters["relay_idle_rss_MiB"] = static_cast<double>(residentKiB(setup.relay->child().processID())) / 1024.0;
  const std::string event = R"({"type":"response.output_text.delta","delta":")" + std::string(1024, 'x') + "\"}";
  for (auto _ : state) {
    for (int i = 0; i < 32; ++i) {
      setup.maker.script(stand_ins::eventStreamAnswer(std::vector<std::string>(64, event), 0ms, stand_ins::StandInStreamEnd::stall));
    }
    std::vector<std::unique_ptr<Transfer>> transfers;
    CURLM* multi = curl_multi_init();
    for (int i = 0; i < 32; ++i) {
      transfers.push_back(std::make_unique<Transfer>(true));
      transfers.back()->reset();
      curl_multi_add_handle(multi, transfers.back()->easy);
    }
    int running = 0;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < until) {
      curl_multi_perform(multi, &running);
      curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    state.counters["relay_rss_MiB"] = static_cast<double>(residentKiB(setup.relay->child().processID())) / 1024.0;
    for (auto& transfer : transfers) curl_multi_remove_handle(multi, transfer->easy);
    curl_multi_cleanup(multi);
  }
}
BENCHMARK(relayMemoryAt32Streams)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
