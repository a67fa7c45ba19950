// The topology lookups a canonical stage makes for 100,000 captured nodes spread over 1,000 frames (each
// node's frame source, each frame's path once), through the topology's frame-id index, against the same
// lookups with a scan of the frame list in order for each (the first frame of an id wins either way).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/accessibility/topology/browser_ax_capture_topology.hpp"

namespace {

using browser_provider::BrowserAXCaptureTopology;
using browser_provider::BrowserAXFrameSource;
using browser_provider::BrowserAXSource;
using browser_provider::BrowserLocatorFrameScope;

constexpr std::size_t kFrames = 1'000;
constexpr std::size_t kNodes = 100'000;
constexpr std::int64_t kTab = 1'234;

// Ids as long as chromium's: 32 hexadecimal digits.
std::string frameID(std::size_t index) {
  auto digits = std::to_string(index);
  return std::string(32 - digits.size(), '0') + digits;
}

// The top frame with 100 chains of 10 frames below it (999 frames), every second chain in a child target
// of its own; the frames listed chain by chain, each parent before its children.
std::vector<BrowserAXFrameSource> syntheticFrames() {
  std::vector<BrowserAXFrameSource> frames;
  frames.push_back(
      {frameID(0), "L" + frameID(0), std::nullopt, BrowserAXSource::rootTab(kTab), std::nullopt, std::nullopt});
  for (std::size_t index = 1; index < kFrames; ++index) {
    const std::size_t chain = (index - 1) / 10;
    const bool chainTop = (index - 1) % 10 == 0;
    const auto source =
        chain % 2 == 0 ? BrowserAXSource::rootTab(kTab) : BrowserAXSource::childTarget("T" + frameID(chain));
    const auto ownerSource = chainTop ? BrowserAXSource::rootTab(kTab) : source;
    frames.push_back({frameID(index), "L" + frameID(index), frameID(chainTop ? 0 : index - 1), source,
                      static_cast<std::int64_t>(index + 10), ownerSource});
  }
  return frames;
}

// The frame of each captured node: 100 nodes a frame, the frames in capture order.
std::vector<std::string> nodeFrames() {
  std::vector<std::string> frames;
  frames.reserve(kNodes);
  for (std::size_t node = 0; node < kNodes; ++node) frames.push_back(frameID(node / (kNodes / kFrames)));
  return frames;
}

// The baseline: the same path, top first, with each lookup a scan of the list in order.
BrowserLocatorFrameScope scannedPath(const std::vector<BrowserAXFrameSource>& frames, const std::string& frame) {
  const auto scan = [&](const std::string& id) {
    return std::ranges::find_if(frames, [&](const BrowserAXFrameSource& f) { return f.frameID == id; });
  };
  BrowserLocatorFrameScope path;
  const std::string* current = &frame;
  while (true) {
    const auto found = scan(*current);
    if (found == frames.end()) return {};
    path.entries.push_back({found->frameID, found->loaderID, found->parentFrameID, found->ownerBackendNodeID,
                            std::nullopt, std::nullopt, std::nullopt, found->source.childTargetID()});
    if (!found->parentFrameID) break;
    const auto parent = scan(*found->parentFrameID);
    if (parent == frames.end() || found->ownerSource != parent->source) return {};
    current = &*found->parentFrameID;
  }
  std::ranges::reverse(path.entries);
  return path;
}

// What the canonical stage asks of the topology: for every node its frame's source (the node must name a
// captured frame), and each frame's path once, kept for the nodes after it.
template <class FrameSource, class FramePath>
std::size_t stageLookups(const std::vector<std::string>& nodes, FrameSource frameSource, FramePath framePath) {
  std::unordered_map<std::string, BrowserLocatorFrameScope> paths;
  std::size_t entries = 0;
  for (const auto& frame : nodes) {
    if (!frameSource(frame)) return 0;
    auto path = paths.find(frame);
    if (path == paths.end()) path = paths.emplace(frame, framePath(frame)).first;
    entries += path->second.entries.size();
  }
  return entries;
}

void StageLookupsOf100000NodesIn1000FramesAgainstLinearScans(benchmark::State& state) {
  const auto frames = syntheticFrames();
  const BrowserAXCaptureTopology topology(frames);
  const auto nodes = nodeFrames();
  std::size_t indexedEntries = 0;
  std::size_t scannedEntries = 0;
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        indexedEntries = stageLookups(
            nodes, [&](const std::string& frame) { return topology.frameSource(frame) != nullptr; },
            [&](const std::string& frame) { return topology.frameScope(frame).value_or(BrowserLocatorFrameScope{}); });
      },
      [&] {
        scannedEntries = stageLookups(
            nodes,
            [&](const std::string& frame) {
              return std::ranges::any_of(frames, [&](const BrowserAXFrameSource& f) { return f.frameID == frame; });
            },
            [&](const std::string& frame) { return scannedPath(frames, frame); });
      });
  if (indexedEntries == 0 || indexedEntries != scannedEntries) state.SkipWithError("the two paths differ");
  state.counters["path_entries"] = static_cast<double>(indexedEntries);
}
BENCHMARK(StageLookupsOf100000NodesIn1000FramesAgainstLinearScans)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(10));

}  // namespace

BENCHMARK_MAIN();
