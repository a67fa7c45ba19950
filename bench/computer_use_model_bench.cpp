// The computer-use model on its two hot paths: decoding the largest accessibility batch the model may
// send (32 actions) and rendering a 256-element inspect result. Each is measured beside a baseline of
// the same run: the JSON parse of the arguments alone, and the write of the rendered object alone. The
// goals: both under 1 ms in a release build, and four times the input costing under five times as much.
// The render is the text the model is sent (`jsonText`); the render through the whole tree
// (`jsonValue` written) stays beside it, since making and freeing that tree is what grew faster than
// the input.
#include <benchmark/benchmark.h>

#include <string>

#include "app/computer_use/request_model/computer_accessibility_request.hpp"
#include "app/computer_use/request_model/computer_inspect_result.hpp"
#include "foundation/json/json_text.hpp"

namespace {

// A batch mixing every operation, selections with prefixes and attribute values with dates.
std::string accessibilityBatch(int actions) {
  static const std::string kinds[] = {
      R"({"elementId":"e12","operation":"performAction","action":"AXPress"})",
      R"({"elementId":"e13","operation":"setValue","value":"The quick brown fox jumps over the lazy dog"})",
      R"({"elementId":"e14","operation":"setAttribute","attribute":"AXSelectedTextRange","value":{"location":3,"length":9}})",
      R"({"elementId":"e15","operation":"selectText","text":"lazy dog","prefix":"over the ","selectionType":"cursor_after"})",
      R"({"elementId":"e16","operation":"scrollByPage","direction":"down"})",
      R"({"elementId":"e17","operation":"setAttribute","attribute":"AXDateValue","value":{"date":"2024-05-01T10:00:00.123+02:00"}})",
      R"({"elementId":"e18","operation":"reveal"})",
      R"({"elementId":"e19","operation":"setValue","value":{"ranges":[{"location":0,"length":1},{"location":4,"length":2}]}})",
  };
  std::string list;
  for (int index = 0; index < actions; ++index) list += (index ? "," : "") + kinds[index % 8];
  return R"({"windowId":4242,"interActionDelayMs":120,"actions":[)" + list + "]}";
}

// A tree of rows, each row a group with two children: a text with a selection and a button.
wayfern::ComputerInspectResult inspectResult(int elements) {
  wayfern::ComputerInspectResult result;
  result.windowID = 4242;
  int made = 0;
  for (int row = 0; made < elements; ++row) {
    wayfern::ComputerInspectElement group;
    group.id = "0/0/" + std::to_string(row);
    group.description = "group \"Row " + std::to_string(row) + "\"";
    group.bounds = wayfern::ComputerWindowLocalBounds{0, 24.0 * row, 640, 24};
    ++made;
    for (int child = 0; child < 2 && made < elements; ++child, ++made) {
      wayfern::ComputerInspectElement leaf;
      leaf.id = *group.id + "/" + std::to_string(child);
      leaf.description = child == 0 ? "text \"Quarterly report, final draft\" value" : "button \"Open\"";
      leaf.bounds = wayfern::ComputerWindowLocalBounds{child * 320.0 + 0.5, 24.0 * row, 319.5, 24};
      if (child == 0) leaf.textSelection = wayfern::ComputerAccessibilityTextSelection{std::string("final"), false, wayfern::ComputerAccessibilityTextRange{20, 5}, std::nullopt};
      group.children.push_back(std::move(leaf));
    }
    result.elements.push_back(std::move(group));
  }
  result.relatedWindowIDs = {4243};
  return result;
}

void BM_ComputerAccessibilityBatchDecode(benchmark::State& state) {
  const auto arguments = foundation::readJson(accessibilityBatch(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto request = wayfern::ComputerAccessibilityRequest::decode(*arguments);
    benchmark::DoNotOptimize(request);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputerAccessibilityBatchDecode)->Arg(8)->Arg(32);

// Baseline: reading the same arguments text into JSON, which every native call pays before decoding.
void BM_ComputerAccessibilityBatchParseBaseline(benchmark::State& state) {
  const std::string text = accessibilityBatch(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto parsed = foundation::readJson(text);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_ComputerAccessibilityBatchParseBaseline)->Arg(8)->Arg(32);

void BM_ComputerInspectResultRender(benchmark::State& state) {
  const auto result = inspectResult(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto text = result.jsonText();
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputerInspectResultRender)->Arg(64)->Arg(256)->Arg(1024);

void BM_ComputerInspectResultRenderThroughTree(benchmark::State& state) {
  const auto result = inspectResult(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto text = foundation::writeJson(result.jsonValue());
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputerInspectResultRenderThroughTree)->Arg(64)->Arg(256)->Arg(1024);

// Baseline: writing the already rendered object, the part of the render the JSON writer owns.
void BM_ComputerInspectResultWriteBaseline(benchmark::State& state) {
  const auto rendered = inspectResult(static_cast<int>(state.range(0))).jsonValue();
  for (auto _ : state) {
    auto text = foundation::writeJson(rendered);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ComputerInspectResultWriteBaseline)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace
