// The element model on the largest window an inspect walks: a chain of nested groups, each holding a
// row of buttons and the next group (64 groups of 63 buttons make 4,096 candidates, 32 of 31 make
// 1,024). Each operation an inspect makes of the walk's candidates is timed on both sizes side by side.
// The goals: four times the candidates under five times the time, and 4,096 under 20 ms in a release
// build. Apart from those, signing every element of a 256-element window (16 groups of 15 buttons, as an
// inspect signs what it returns) against a 64-element one: under 1 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"
#include "app/computer_use/element_model/macos_computer_semantic_candidate.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"

namespace {

using wayfern::MacOSComputerElementCandidate;
using wayfern::MacOSComputerSemanticCandidate;
using wayfern::MacOSComputerSemanticPaths;

constexpr platform::DesktopRect kWindow{0, 0, 1600, 1200};

struct NestedGroups {
  std::vector<MacOSComputerElementCandidate> candidates;
  std::vector<std::int64_t> roots{0};
};

MacOSComputerElementCandidate element(std::string id, std::string role, std::string title, platform::DesktopRect frame) {
  MacOSComputerElementCandidate candidate;
  candidate.id = std::move(id);
  candidate.facts.role = std::move(role);
  candidate.facts.title = std::move(title);
  candidate.facts.enabled = true;
  candidate.frame = frame;
  candidate.visibleFrame = frame;
  return candidate;
}

// `groups` nested groups, each with `buttons` buttons before the next group, in walk order.
NestedGroups nestedGroups(int groups, int buttons) {
  NestedGroups shape;
  std::string groupID = "0";
  std::int64_t parent = -1;
  for (int depth = 0; depth < groups; ++depth) {
    groupID += "/" + std::to_string(depth == 0 ? 0 : buttons);
    const double inset = depth * 4.0;
    auto group = element(groupID, "AXGroup", "Section " + std::to_string(depth),
                         {inset, inset, kWindow.width - 2 * inset, kWindow.height - 2 * inset});
    const auto groupIndex = static_cast<std::int64_t>(shape.candidates.size());
    if (parent >= 0) shape.candidates[static_cast<std::size_t>(parent)].childIndices.push_back(groupIndex);
    shape.candidates.push_back(std::move(group));
    for (int column = 0; column < buttons; ++column) {
      auto button = element(groupID + "/" + std::to_string(column), "AXButton", "Action " + std::to_string(column),
                            {inset + column * 20.0, inset, 20, 20});
      button.facts.actionNames = {"AXPress", "AXShowMenu"};
      button.descendantText = {"Action " + std::to_string(column) + " of section " + std::to_string(depth)};
      shape.candidates[static_cast<std::size_t>(groupIndex)].childIndices.push_back(
          static_cast<std::int64_t>(shape.candidates.size()));
      shape.candidates.push_back(std::move(button));
    }
    parent = groupIndex;
  }
  return shape;
}

// The inputs of every operation, made once: the operations are pure.
struct Prepared {
  NestedGroups shape;
  std::vector<MacOSComputerSemanticCandidate> forest;
  MacOSComputerSemanticPaths paths;
};

Prepared prepared(int groups) {
  Prepared result{nestedGroups(groups, groups - 1), {}, {}};
  result.forest = wayfern::buildTree(result.shape.roots, result.shape.candidates, std::nullopt, {}, kWindow);
  result.paths = wayfern::pathsByID(result.forest);
  return result;
}

const Prepared& large() {
  static const Prepared value = prepared(64);
  return value;
}

const Prepared& small() {
  static const Prepared value = prepared(32);
  return value;
}

template <class Operation>
void largeAgainstSmall(benchmark::State& state, Operation operation) {
  const Prepared& big = large();
  const Prepared& little = small();
  auto onLarge = [&] { operation(big); };
  auto onSmall = [&] { operation(little); };
  wayfern::bench::timeSideBySide(state, onLarge, onSmall);
}

void FoldOf4096CandidatesAgainst1024(benchmark::State& state) {
  largeAgainstSmall(state, [](const Prepared& input) {
    auto forest = wayfern::buildTree(input.shape.roots, input.shape.candidates, std::nullopt, {}, kWindow);
    benchmark::DoNotOptimize(forest);
  });
}

void PathsByIDOf4096CandidatesAgainst1024(benchmark::State& state) {
  largeAgainstSmall(state, [](const Prepared& input) {
    auto paths = wayfern::pathsByID(input.forest);
    benchmark::DoNotOptimize(paths);
  });
}

void FlattenTreesOf4096CandidatesAgainst1024(benchmark::State& state) {
  largeAgainstSmall(state, [](const Prepared& input) {
    auto paths = wayfern::flattenTrees(input.shape.candidates, input.shape.roots);
    benchmark::DoNotOptimize(paths);
  });
}

void ReferenceDescriptorsOf4096CandidatesAgainst1024(benchmark::State& state) {
  largeAgainstSmall(state, [](const Prepared& input) {
    auto descriptors = wayfern::referenceDescriptors(input.paths, 4242, 1234);
    benchmark::DoNotOptimize(descriptors);
  });
}

void DescriptionLinesOf4096CandidatesAgainst1024(benchmark::State& state) {
  largeAgainstSmall(state, [](const Prepared& input) {
    std::int64_t budget = 1'000'000;
    for (const auto& candidate : input.shape.candidates) {
      auto line = candidate.description({}, budget);
      benchmark::DoNotOptimize(line);
    }
  });
}

void SignaturesOf256ElementsAgainst64(benchmark::State& state) {
  static const Prepared big = prepared(16);
  static const Prepared little = prepared(8);
  const auto signAll = [](const Prepared& input) {
    for (const auto& candidate : input.shape.candidates) {
      auto signature = wayfern::elementSignature(1234, candidate.id, candidate.facts);
      benchmark::DoNotOptimize(signature);
    }
  };
  wayfern::bench::timeSideBySide(state, [&] { signAll(big); }, [&] { signAll(little); });
}

BENCHMARK(FoldOf4096CandidatesAgainst1024)
    ->Iterations(wayfern::bench::measuredOrShort(60))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PathsByIDOf4096CandidatesAgainst1024)
    ->Iterations(wayfern::bench::measuredOrShort(60))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FlattenTreesOf4096CandidatesAgainst1024)
    ->Iterations(wayfern::bench::measuredOrShort(60))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceDescriptorsOf4096CandidatesAgainst1024)
    ->Iterations(wayfern::bench::measuredOrShort(60))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DescriptionLinesOf4096CandidatesAgainst1024)
    ->Iterations(wayfern::bench::measuredOrShort(60))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SignaturesOf256ElementsAgainst64)
    ->Iterations(wayfern::bench::measuredOrShort(200))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
