// Figures of the page inspection.
//
// browser.page.inspect of a page of about 5,000 accessibility nodes through the chain: the read-only page
// call's inspector on the provider's broker client, the broker, our staged native host and the stand-in
// extension to Debian's chromium (its page session, the two frame-tree reads, the two whole-page reads,
// the projection and the revision of a fresh tool call). The baseline is the two whole-page reads alone
// (Accessibility.getFullAXTree and DOMSnapshot.captureSnapshot) over a headless chromium's debugging pipe,
// in the same run. Goal: under 150 ms. Beside it, each whole-page read alone through the chain and over the
// pipe, which tells the hops' share from chromium's own.
//
// The transport budget's fit of a 100,000-node capture (4,167 elements emitted, the rest ignored nodes,
// some hundreds of elements over the budget): the halving search against dropping one element per pass, both
// rendering and encoding the whole result at each measurement. Goal: halving at least 10 times faster.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/browser_live_road.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/page_inspect/capture/corvane_zurirevi_page_inspector.hpp"
#include "browser_provider/page_inspect/projector/corvane_zurirevi_page_snapshot_projector.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/page_state/page_revision_difference.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "platform/child_process.hpp"

namespace {

using namespace wayfern::bench::browser_road;
using browser_provider::CorvaneZurireviPageSnapshotProjector;
using browser_provider::PageInspectNode;
using browser_provider::PageInspectTruncation;
using Clock = std::chrono::steady_clock;

const JsonObject kSnapshotParameters{
    {"computedStyles", foundation::JsonArray{}}, {"includePaintOrder", false}, {"includeDOMRects", false}};

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

class InspectRoad {
 public:
  explicit InspectRoad(std::string page) : road_(std::move(page)), shown_(road_.connectedTab()),
        connection_(std::make_shared<CorvaneZurireviBrowserConnection>(shown_.record, shown_.client)),
        target_{shown_.record.browserInstanceID, shown_.record.connectionID, shown_.tab} {}

  const LiveRoad& road() const { return road_; }
  std::vector<double> readTimes;
  std::vector<double> projectionTimes;
  std::vector<double> treeReadTimes;
  std::vector<double> snapshotReadTimes;
  std::size_t lastElements = 0;
  std::size_t lastBytes = 0;

  // Microseconds of one inspection in a tool call of its own.
  double inspect() {
    using Inspector = browser_provider::CorvaneZurireviPageInspector;
    auto invocation = page_state_testing::newInvocationContext();
    const auto start = Clock::now();
    BrokerPageSessionConnection pages(*shown_.client, *connection_);
    const Inspector inspector(clock_.now() + Inspector::kInspectionTime);
    auto result = inspector.captureInspection(pages, clock_, target_, false, *invocation);
    const double elapsed = microsecondsSince(start);
    if (!result) throw std::runtime_error("the inspection failed: " + result.error().code());
    // Its two parts apart, not timed in the figure: the page session's reads, and the projection.
    auto session = CorvaneZurireviDebuggerPageSession(pages, clock_, target_, CorvaneZurireviPageOperation::inspect,
                                                      inspector.deadline());
    const auto readStart = Clock::now();
    auto source = browser_provider::runPrepared(session, Inspector::readCaptureSource);
    readTimes.push_back(microsecondsSince(readStart));
    if (!source) throw std::runtime_error("the reads failed: " + source.error().code());
    timeEachWholePageRead(pages, inspector.deadline(), source->mainFrame.frameID);
    auto fresh = page_state_testing::newInvocationContext();
    const auto projectionStart = Clock::now();
    (void)Inspector::projectCapture(std::move(*source), target_, false, *fresh);
    projectionTimes.push_back(microsecondsSince(projectionStart));
    lastElements = result->find("elements")->ifArray()->size();
    lastBytes = browser_provider::encodedData(*result)->size();
    return elapsed;
  }

 private:
  // The two whole-page reads as the inspection reads them (their checked texts), each timed alone in a page
  // session of its own.
  void timeEachWholePageRead(BrokerPageSessionConnection& pages, foundation::Clock::TimePoint deadline,
                             const std::string& frameID) {
    auto session = CorvaneZurireviDebuggerPageSession(pages, clock_, target_, CorvaneZurireviPageOperation::inspect,
                                                      deadline);
    const auto reads = browser_provider::runPrepared(
        session, [&](CorvaneZurireviDebuggerPageSession& s) -> std::expected<void, BrowserProgramFailure> {
          const auto treeStart = Clock::now();
          auto tree = s.sendCommandForText("Accessibility.getFullAXTree", JsonObject{{"frameId", frameID}});
          treeReadTimes.push_back(microsecondsSince(treeStart));
          if (!tree) return std::unexpected(std::move(tree.error()));
          const auto snapshotStart = Clock::now();
          auto snapshot = s.sendCommandForText("DOMSnapshot.captureSnapshot", kSnapshotParameters);
          snapshotReadTimes.push_back(microsecondsSince(snapshotStart));
          if (!snapshot) return std::unexpected(std::move(snapshot.error()));
          return {};
        });
    if (!reads) throw std::runtime_error("a whole-page read through the chain failed: " + reads.error().code());
  }

  LiveRoad road_;
  LiveRoadTab shown_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  BrowserPageTarget target_;
  foundation::SystemClock clock_;
};

// Microseconds of the two whole-page reads sent straight to the page; each one's own time goes to `tree`
// and `snapshot`.
double readDirectly(PipePage& page, const std::string& frameID, std::size_t& sourceNodes, std::vector<double>& tree,
                    std::vector<double>& snapshot) {
  const auto start = Clock::now();
  const auto treeRead = page.command("Accessibility.getFullAXTree", JsonObject{{"frameId", frameID}});
  tree.push_back(microsecondsSince(start));
  const auto snapshotStart = Clock::now();
  const auto snapshotRead = page.command("DOMSnapshot.captureSnapshot", kSnapshotParameters);
  snapshot.push_back(microsecondsSince(snapshotStart));
  const double elapsed = microsecondsSince(start);
  if (!treeRead || !snapshotRead) throw std::runtime_error("a direct whole-page read failed");
  sourceNodes = treeRead->find("nodes")->ifArray()->size();
  return elapsed;
}

// page.inspect of `page` through the chain against its two whole-page reads over a debugging pipe, in
// alternation; each part's median goes to a counter of its own.
void inspectAgainstTheDirectReads(benchmark::State& state, InspectRoad& road, PipePage& direct) {
  const auto frames = direct.command("Page.getFrameTree", JsonObject{});
  if (!frames) throw std::runtime_error("no frame tree on the direct page");
  const std::string frameID = *frames->find("frameTree")->find("frame")->findString("id");
  std::size_t sourceNodes = 0;
  std::vector<double> directTreeTimes;
  std::vector<double> directSnapshotTimes;
  wayfern::bench::measureSideBySide(
      state, [&] { return road.inspect(); },
      [&] { return readDirectly(direct, frameID, sourceNodes, directTreeTimes, directSnapshotTimes); });
  state.counters["reads_through_chain_us"] = wayfern::bench::medianOf(road.readTimes);
  state.counters["tree_read_through_chain_us"] = wayfern::bench::medianOf(road.treeReadTimes);
  state.counters["snapshot_read_through_chain_us"] = wayfern::bench::medianOf(road.snapshotReadTimes);
  state.counters["tree_read_direct_us"] = wayfern::bench::medianOf(directTreeTimes);
  state.counters["snapshot_read_direct_us"] = wayfern::bench::medianOf(directSnapshotTimes);
  state.counters["projection_us"] = wayfern::bench::medianOf(road.projectionTimes);
  state.counters["source_nodes"] = static_cast<double>(sourceNodes);
  state.counters["elements"] = static_cast<double>(road.lastElements);
  state.counters["result_bytes"] = static_cast<double>(road.lastBytes);
}

void InspectOfFiveThousandNodesThroughTheChainAgainstItsTwoWholePageReads(benchmark::State& state) {
  platform::ignoreBrokenPipeSignal();
  InspectRoad road("/pages/page_inspect_nodes.html");
  PipePage direct(road.road().root() / "pipe-profile", road.road().pageURL());
  inspectAgainstTheDirectReads(state, road, direct);
}
BENCHMARK(InspectOfFiveThousandNodesThroughTheChainAgainstItsTwoWholePageReads)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Microseconds of `runs` ariaSnapshot calls of playwright-core on `url`, on a headless chromium of its own
// with a profile under `root`; the length of the last snapshot goes to `bytes`.
std::vector<double> ariaSnapshotTimes(const fs::path& root, const std::string& url, int runs, double& bytes) {
  const auto profile = root / "aria-profile";
  const auto output = root / "aria-times.json";
  fs::create_directories(profile);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int written = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (input < 0 || written < 0) {
    throw std::runtime_error("cannot open the ariaSnapshot baseline's streams in " + root.string());
  }
  const auto script = buildPath("CT_ARIA_SNAPSHOT_TIMES_SCRIPT");
  auto node = platform::ChildProcess::spawn(
      platform::ExecutableFile(buildPath("CT_NODE_PROGRAM")),
      {script, "/usr/bin/chromium", profile.string(), url, std::to_string(runs)},
      {"HOME=" + root.string(), "PATH=/usr/bin:/bin"}, platform::ChildStandardStreams{input, written, 2},
      platform::ProcessGroup::own);
  ::close(input);
  ::close(written);
  if (!node) throw std::runtime_error("node did not start: " + node.error().describe());
  const auto ended = node->waitForExit(std::chrono::minutes(5));
  if (!ended || !*ended || **ended != platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}) {
    throw std::runtime_error("the ariaSnapshot baseline failed (its errors are above); run `npm ci` beside " +
                             script + " if playwright-core is missing");
  }
  std::stringstream text;
  text << std::ifstream(output).rdbuf();
  const auto answer = foundation::readJson(text.str());
  const auto* times = answer ? answer->find("times_us") : nullptr;
  if (times == nullptr || times->ifArray() == nullptr) {
    throw std::runtime_error("the ariaSnapshot baseline printed no times");
  }
  std::vector<double> values;
  for (const auto& each : *times->ifArray()) {
    // A whole number of microseconds reads as an integer.
    const auto* number = each.ifNumber();
    const auto* whole = each.ifInteger();
    if (number == nullptr && whole == nullptr) throw std::runtime_error("the ariaSnapshot baseline printed no number");
    values.push_back(number != nullptr ? *number : static_cast<double>(*whole));
  }
  bytes = *answer->find("bytes")->ifInteger();
  return values;
}

// page.inspect of a table of `rows` rows through the chain, against its two direct reads and, after them,
// against playwright-core's ariaSnapshot of the same page.
void PageSnapshotOfATableThroughTheChainAgainstItsDirectReadsAndAriaSnapshot(benchmark::State& state) {
  platform::ignoreBrokenPipeSignal();
  InspectRoad road("/pages/page_snapshot_table.html?rows=" + std::to_string(state.range(0)));
  {
    PipePage direct(road.road().root() / "pipe-profile", road.road().pageURL());
    inspectAgainstTheDirectReads(state, road, direct);
  }
  double bytes = 0;
  const double aria =
      wayfern::bench::medianOf(ariaSnapshotTimes(road.road().root(), road.road().pageURL(),
                                                 static_cast<int>(state.iterations()), bytes));
  state.counters["aria_snapshot_us"] = aria;
  state.counters["aria_snapshot_ratio"] = aria > 0 ? state.counters["figure_us"] / aria : 0;
  state.counters["aria_snapshot_bytes"] = bytes;
}
BENCHMARK(PageSnapshotOfATableThroughTheChainAgainstItsDirectReadsAndAriaSnapshot)
    ->ArgsProduct({wayfern::bench::measuredOrShortArguments({1000, 5000}, {100})})
    ->Iterations(wayfern::bench::measuredOrShort(10))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A tenth of it in the suite's short run: dropping one element per pass grows with the square of the elements.
const int kCaptureNodes = static_cast<int>(wayfern::bench::measuredOrShort(100'000, 10'000));

// The projected elements of a 100,000-node capture: 4,167 buttons under 42 groups among ignored nodes.
std::vector<PageInspectNode> projectedCapture() {
  foundation::JsonArray nodes;
  nodes.reserve(kCaptureNodes);
  for (int i = 0; i < kCaptureNodes; ++i) {
    JsonObject node{{"nodeId", std::to_string(i + 1)}, {"ignored", i % 24 != 0}};
    node.emplace("parentId", "group" + std::to_string((i / 24) % 42));
    node.emplace("role", JsonObject{{"type", "role"}, {"value", "button"}});
    node.emplace("name", JsonObject{{"type", "computedString"},
                                    {"value", "Action number " + std::to_string(i) + " of the long list"}});
    node.emplace("properties", foundation::JsonArray{JsonObject{{"name", "focusable"},
                                                                {"value", JsonObject{{"value", true}}}}});
    nodes.emplace_back(std::move(node));
  }
  PageInspectTruncation truncation;
  auto projected = CorvaneZurireviPageSnapshotProjector::projectNodes(nodes, {}, {}, {}, truncation);
  if (!projected) throw std::runtime_error("the synthetic capture was refused: " + projected.error().code());
  return std::move(*projected);
}

// One element dropped per pass, the whole result rendered and encoded at each: the order the budget states.
std::size_t fitOneElementPerPass(const BrowserPageTarget& target, std::vector<PageInspectNode> nodes) {
  PageInspectTruncation truncation;
  std::vector<Json> elements;
  for (const auto& node : nodes) {
    elements.push_back(browser_provider::elementObject(CorvaneZurireviPageSnapshotProjector::semanticObject(node),
                                                       "element-00000000-0000-0000-0000-000000000000"));
  }
  while (true) {
    browser_provider::BrowserPageRevisionProjection projection{
        "snapshot-00000000-0000-0000-0000-000000000000",
        std::nullopt,
        browser_provider::BrowserPageRevisionProjectionMode::full,
        browser_provider::BrowserPageFullReason::initialCapture,
        std::vector<Json>(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(nodes.size())),
        {}};
    const auto result = CorvaneZurireviPageSnapshotProjector::resultJSON(target, projection, "https://site-a.test/",
                                                                         "Capture", kCaptureNodes, nodes, truncation);
    const auto bytes = CorvaneZurireviPageSnapshotProjector::encodedResultBytes(result);
    if (*bytes <= browser_provider::kPageInspectMaximumTransportBytes) return nodes.size();
    if (nodes.empty()) throw std::runtime_error("nothing fits");
    truncation.reasons.insert(browser_provider::PageInspectTruncationReason::transportByteLimit);
    nodes.pop_back();
  }
}

void TransportFitOfAHundredThousandNodeCaptureHalvingAgainstOneElementPerPass(benchmark::State& state) {
  const auto nodes = projectedCapture();
  const BrowserPageTarget target{"instance", "connection", 1};
  std::size_t halved = 0;
  std::size_t stepped = 0;
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        PageInspectTruncation truncation;
        const auto start = Clock::now();
        auto fitted = CorvaneZurireviPageSnapshotProjector::fitTransportBudget(target, "https://site-a.test/",
                                                                               "Capture", kCaptureNodes, nodes, truncation);
        const double elapsed = microsecondsSince(start);
        halved = fitted->size();
        return elapsed;
      },
      [&] {
        const auto start = Clock::now();
        stepped = fitOneElementPerPass(target, nodes);
        return microsecondsSince(start);
      });
  if (halved != stepped) throw std::runtime_error("the two searches kept different prefixes");
  state.counters["elements_projected"] = static_cast<double>(nodes.size());
  state.counters["elements_kept"] = static_cast<double>(halved);
}
BENCHMARK(TransportFitOfAHundredThousandNodeCaptureHalvingAgainstOneElementPerPass)
    ->Iterations(wayfern::bench::measuredOrShort(5))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
