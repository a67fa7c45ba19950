// Decoding received lines against Boost.JSON's plain parse of the same bytes, side by side. The goal:
// the strict scan, parse and conversion together cost a small multiple of the plain parse.
#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/json/json_text.hpp"

namespace {

// The client's limits.
const wayfern::VadedJSONLCodec kCodec(134'217'728, 128, 1'048'576);

// Text with the escapes and non-ASCII characters real tool output carries.
std::string sampleText(int seed, std::size_t length) {
  static const std::string pieces[] = {
      "build ",         "src/main.cpp",   "\\n",     "\\t",     "\\\"quoted\\\"", "caf\xc3\xa9 ",
      "\xe6\xbc\xa2\xe5\xad\x97 ", "\\u00e9", "\xf0\x9f\x98\x80", "warning: ",    "line 42 ",   "\\\\path\\\\",
  };
  std::string text;
  for (int index = seed; text.size() < length; index = index * 7 + 3) text += pieces[static_cast<unsigned>(index) % 12];
  return text;
}

// One item notification of about 1 MiB: a command's output, file changes with diffs and content parts.
std::string largeNotification() {
  std::string line = R"({"method":"item/completed","params":{"threadId":"thr_0123456789abcdef","turnId":"turn_42",)"
                     R"("item":{"type":"commandExecution","id":"call_7","status":"completed","exitCode":0,)"
                     R"("durationMs":1234.5,"cwd":"/home/user/project","changes":[)";
  for (int change = 0; line.size() < 1'000'000; ++change) {
    if (change > 0) line += ',';
    line += R"({"path":"src/module_)" + std::to_string(change) + R"(.cpp","kind":{"type":"update","movePath":null},)";
    line += R"("stats":{"added":)" + std::to_string(change % 97) + R"(,"removed":)" + std::to_string(change % 13) +
            R"(,"ratio":)" + std::to_string(change % 10) + ".25e-1},";
    line += R"("hunks":[{"oldStart":)" + std::to_string(change * 3) + R"(,"lines":[")" + sampleText(change, 120) +
            R"(","+ )" + sampleText(change + 1, 80) + R"("]},{"oldStart":-1,"lines":[]}],)";
    line += R"("flags":[true,false,null],"content":[{"type":"text","text":")" + sampleText(change + 2, 200) + R"("}]})";
  }
  line += R"(],"aggregatedOutput":")" + sampleText(5, 40'000) + R"("}}})";
  return line;
}

// 100,000 streaming notifications of about 300 bytes each.
std::vector<std::string> smallNotifications() {
  std::vector<std::string> lines;
  lines.reserve(100'000);
  for (int index = 0; index < 100'000; ++index) {
    std::string line = R"({"method":"item/agentMessage/delta","params":{"threadId":"thr_0123456789abcdef",)"
                       R"("turnId":"turn_)" + std::to_string(index / 1000) + R"(","itemId":"msg_)" +
                       std::to_string(index) + R"(","sequence":)" + std::to_string(index) +
                       R"(,"usage":{"inputTokens":1200,"cachedRatio":0.75},"delta":")";
    line += sampleText(index, 300 - line.size() - 4) + R"("}})";
    lines.push_back(std::move(line));
  }
  return lines;
}

const std::string& large() {
  static const std::string line = largeNotification();
  return line;
}

const std::vector<std::string>& small() {
  static const std::vector<std::string> lines = smallNotifications();
  return lines;
}

void decodeOrAbort(std::string_view line) {
  auto envelope = kCodec.decodeInboundLine(line);
  if (!envelope) std::abort();  // the samples are valid: a failure means the benchmark measures nothing
  benchmark::DoNotOptimize(envelope);
}

void parseOrAbort(std::string_view line) {
  boost::system::error_code error;
  auto value = boost::json::parse(line, error);
  if (error) std::abort();
  benchmark::DoNotOptimize(value);
}

// Each part of the decoding against the plain parse, side by side: the whole decoding (the goal), and
// the strict scan and the parse into our value alone, which show where the multiple comes from.
enum class Part { wholeDecoding, strictScan, parseIntoJson };

void decodePart(Part part, std::string_view line) {
  switch (part) {
    case Part::wholeDecoding: decodeOrAbort(line); return;
    case Part::strictScan: {
      auto end = wayfern::VadedJSONLCodec::scanStrictJSONValue(line, 0, {128, 1'048'576});
      if (!end) std::abort();
      benchmark::DoNotOptimize(end);
      return;
    }
    case Part::parseIntoJson: {
      foundation::JsonReadOptions options;
      options.maximumDepth = 128;
      options.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast;
      options.allowScalarTopLevel = true;
      auto value = foundation::readJson(line, options);
      if (!value) std::abort();
      benchmark::DoNotOptimize(value);
      return;
    }
  }
}

void OneMiBNotificationAgainstBoostJSON(benchmark::State& state, Part part) {
  const std::string& line = large();  // built before timing starts
  wayfern::bench::timeSideBySide(state, [&] { decodePart(part, line); }, [&] { parseOrAbort(line); });
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

void SmallNotificationsAgainstBoostJSON(benchmark::State& state, Part part) {
  const auto& lines = small();
  wayfern::bench::timeSideBySide(
      state, [&] { for (const auto& line : lines) decodePart(part, line); },
      [&] { for (const auto& line : lines) parseOrAbort(line); });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

}  // namespace

BENCHMARK_CAPTURE(OneMiBNotificationAgainstBoostJSON, decodeInboundLine, Part::wholeDecoding)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneMiBNotificationAgainstBoostJSON, strictScanOnly, Part::strictScan)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneMiBNotificationAgainstBoostJSON, readJsonOnly, Part::parseIntoJson)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SmallNotificationsAgainstBoostJSON, decodeInboundLine, Part::wholeDecoding)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SmallNotificationsAgainstBoostJSON, strictScanOnly, Part::strictScan)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SmallNotificationsAgainstBoostJSON, readJsonOnly, Part::parseIntoJson)->Unit(benchmark::kMillisecond);
