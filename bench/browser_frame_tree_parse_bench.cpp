// A tab's frame tree read as the provider reads a Page.getFrameTree answer: every frame collected and
// checked within the limits straight from the text, against Boost.JSON parsing the same text into its own
// tree. Two shapes: 100,000 frames (a root with wide levels under it) and one chain as deep as the reader
// allows. And the live read of the 100,000 frames: the broker's answer frame over a Unix socket to the
// provider's broker client, its result taken as text and read, against the same answer decoded into a value
// and collected.
#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

// Ids as long as chromium's: 32 hexadecimal digits.
std::string frameID(std::size_t index) { return "F" + std::string(28, '0') + std::to_string(index); }

JsonObject frameOf(std::size_t index, const std::string& parent) {
  JsonObject frame{{"id", frameID(index)},
                   {"loaderId", "L" + std::string(28, '1') + std::to_string(index)},
                   {"url", "https://frames.example.test/pages/frame-" + std::to_string(index) + ".html?from=list"},
                   {"domainAndRegistry", "example.test"},
                   {"securityOrigin", "https://frames.example.test"},
                   {"mimeType", "text/html"},
                   {"secureContextType", "Secure"},
                   {"crossOriginIsolatedContextType", "NotIsolated"},
                   {"gatedAPIFeatures", JsonArray{}},
                   {"adFrameStatus", JsonObject{{"adFrameType", "none"}}}};
  if (!parent.empty()) frame.emplace("parentId", parent);
  if (index % 7 == 0) frame.emplace("urlFragment", "#section-" + std::to_string(index));
  return frame;
}

// 100,000 frames, the most the reader takes; a thousand in the suite's short run.
const auto kWideFrames = static_cast<std::size_t>(wayfern::bench::measuredOrShort(100'000, 1'000));

// The root with 25 children holding the other frames as their leaves (99,974 of the 100,000), no list past
// the child limit.
std::string wideTree() {
  constexpr std::size_t kChildren = 25;
  const std::size_t leafCount = kWideFrames - 1 - kChildren;
  std::size_t next = 1;
  JsonArray children;
  for (std::size_t child = 0; child < kChildren; ++child) {
    const auto parent = next++;
    JsonArray leaves;
    const std::size_t leavesOfChild = leafCount / kChildren + (child < leafCount % kChildren ? 1 : 0);
    for (std::size_t leaf = 0; leaf < leavesOfChild; ++leaf) {
      leaves.push_back(JsonObject{{"frame", frameOf(next++, frameID(parent))}});
    }
    children.push_back(JsonObject{{"frame", frameOf(parent, frameID(0))}, {"childFrames", std::move(leaves)}});
  }
  const JsonObject tree{{"frame", frameOf(0, "")}, {"childFrames", std::move(children)}};
  return foundation::writeJson(Json(JsonObject{{"frameTree", tree}})).value();
}

// One frame under another, 256 frames with the deepest at depth 255.
std::string deepTree() {
  JsonObject node{{"frame", frameOf(255, frameID(254))}};
  for (std::size_t depth = 255; depth-- > 0;) {
    node = JsonObject{{"frame", frameOf(depth, depth == 0 ? "" : frameID(depth - 1))},
                      {"childFrames", JsonArray{std::move(node)}}};
  }
  return foundation::writeJson(Json(JsonObject{{"frameTree", std::move(node)}})).value();
}

double microsecondsBetween(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
  return std::chrono::duration<double, std::micro>(end - start).count();
}

// The figure in its two parts, each a median of its own: the frames read from the text, and released.
void timeParse(benchmark::State& state, const std::string& text, std::size_t expectedFrames) {
  std::size_t frames = 0;
  std::vector<double> reads;
  std::vector<double> releases;
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const auto start = std::chrono::steady_clock::now();
        auto collected = browser_provider::readBrowserPageFrames(text);
        const auto read = std::chrono::steady_clock::now();
        if (!collected) state.SkipWithError("the frame tree was refused");
        frames = collected ? collected->size() : 0;
        collected = {};
        const auto released = std::chrono::steady_clock::now();
        reads.push_back(microsecondsBetween(start, read));
        releases.push_back(microsecondsBetween(read, released));
        return microsecondsBetween(start, released);
      },
      [&] {
        boost::json::parse_options options;
        options.max_depth = 2'048;
        const auto start = std::chrono::steady_clock::now();
        {
          auto parsed = boost::json::parse(text, {}, options);
          benchmark::DoNotOptimize(parsed);
        }
        return microsecondsBetween(start, std::chrono::steady_clock::now());
      });
  if (frames != expectedFrames) state.SkipWithError("the frame tree lost frames");
  state.counters["read_us"] = wayfern::bench::medianOf(std::move(reads));
  state.counters["release_us"] = wayfern::bench::medianOf(std::move(releases));
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["text_bytes"] = static_cast<double>(text.size());
}

// The frames of one answer through the broker client: as the page session reads them (the result's text),
// and as it read them before (the result decoded, then collected).
void FrameTreeOf100000FramesThroughTheBrokerClient(benchmark::State& state) {
  using namespace browser_provider;
  const std::string result = wideTree();
  // The broker's answer is written once; each request only puts its own id in (ids are all as long), so the
  // figure is the client's and the socket's time, not the building of 46 MB on the broker's side.
  const std::string idMark(36, '#');
  foundation::testing::TemporaryDirectory directory;
  testing::ScriptedBroker broker(directory.path(), [&](const testing::BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    const auto frame = brokerResponseAround(clientID, idMark);
    std::string answer = frame.head + result + std::string(BrokerResponseFrame::tail);
    const std::size_t idAt = answer.find(idMark);
    while (auto request = peer.readRequest(clientID)) {
      if (request->requestID.size() != idMark.size()) return;
      answer.replace(idAt, idMark.size(), request->requestID);
      peer.sendText(answer);
    }
  });
  CorvaneZurireviBrowserConnectionBrokerClient client(
      {broker.path(), "bench-nonce", std::nullopt, "5d0c2e1a-7b3f-4e8c-9a61-0f2b3c4d5e6f"});
  const BrowserConnectionBrokerTarget target{"instance", "connection"};
  std::size_t textFrames = 0;
  std::size_t valueFrames = 0;
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const auto start = std::chrono::steady_clock::now();
        {
          auto text = client.requestResultText("connection.call", target, {});
          auto frames = text ? readBrowserPageFrames(text->text()) : std::unexpected(FrameTreeTextFailure(text.error()));
          textFrames = frames ? frames->size() : 0;
        }
        return microsecondsBetween(start, std::chrono::steady_clock::now());
      },
      [&] {
        const auto start = std::chrono::steady_clock::now();
        {
          auto value = client.request("connection.call", target, {});
          const auto* tree = value ? value->find("frameTree") : nullptr;
          auto frames = tree != nullptr ? collectBrowserPageFrames(*tree)
                                        : std::unexpected(BrowserProgramFailure::bridgeDisconnected());
          valueFrames = frames ? frames->size() : 0;
        }
        return microsecondsBetween(start, std::chrono::steady_clock::now());
      });
  if (textFrames != kWideFrames || valueFrames != kWideFrames) state.SkipWithError("the frame tree lost frames");
  state.counters["text_bytes"] = static_cast<double>(result.size());
}
BENCHMARK(FrameTreeOf100000FramesThroughTheBrokerClient)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(20));

void FrameTreeOf100000FramesAgainstBoostJSON(benchmark::State& state) { timeParse(state, wideTree(), kWideFrames); }
BENCHMARK(FrameTreeOf100000FramesAgainstBoostJSON)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(20));

void FrameTreeOfDepth255AgainstBoostJSON(benchmark::State& state) { timeParse(state, deepTree(), 256); }
BENCHMARK(FrameTreeOfDepth255AgainstBoostJSON)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(200));

}  // namespace

BENCHMARK_MAIN();
