// Decoding received lines side by side with Boost.JSON on the same bytes. The decoding is a strict scan
// (the line's grammar and limits checked, no value built), then the build of our value, then the
// envelope's conversion; each of the first two has a floor of its own in Boost.JSON: its parser with a
// handler that keeps nothing, and its parse into its own value. The whole decoding is timed against
// the plain parse too, to show what the parts add up to.
#include <benchmark/benchmark.h>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "bench/short_run.hpp"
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

// 100,000 streaming notifications of about 300 bytes each; 2,000 in the suite's short run.
std::vector<std::string> smallNotifications() {
  const auto count = static_cast<int>(wayfern::bench::measuredOrShort(100'000, 2'000));
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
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

// Boost.JSON's parser checking the grammar of every byte, its UTF-8 included, and keeping nothing.
class KeepNothing {
 public:
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
  using Error = boost::system::error_code;
  using Text = boost::json::string_view;

  bool on_document_begin(Error&) { return true; }
  bool on_document_end(Error&) { return true; }
  bool on_object_begin(Error&) { return true; }
  bool on_object_end(std::size_t, Error&) { return true; }
  bool on_array_begin(Error&) { return true; }
  bool on_array_end(std::size_t, Error&) { return true; }
  bool on_key_part(Text, std::size_t, Error&) { return true; }
  bool on_key(Text, std::size_t, Error&) { return true; }
  bool on_string_part(Text, std::size_t, Error&) { return true; }
  bool on_string(Text, std::size_t, Error&) { return true; }
  bool on_number_part(Text, Error&) { return true; }
  bool on_int64(std::int64_t, Text, Error&) { return true; }
  bool on_uint64(std::uint64_t, Text, Error&) { return true; }
  bool on_double(double, Text, Error&) { return true; }
  bool on_bool(bool, Error&) { return true; }
  bool on_null(Error&) { return true; }
  bool on_comment_part(Text, Error&) { return true; }
  bool on_comment(Text, Error&) { return true; }
};

void validateOrAbort(std::string_view line) {
  boost::json::parse_options options;
  options.max_depth = 128;  // the client's depth limit, as the strict scan applies it
  boost::json::basic_parser<KeepNothing> parser(options);
  boost::system::error_code error;
  const auto read = parser.write_some(false, line.data(), line.size(), error);
  if (error || read != line.size()) std::abort();
  benchmark::DoNotOptimize(read);
}

// Each part of the decoding against its floor, side by side: the whole decoding against the plain
// parse, the strict scan against the validating parse, the build of our value against Boost.JSON's
// build of its own.
enum class Part { wholeDecoding, strictScan, valueBuild };

void floorOf(Part part, std::string_view line) {
  if (part == Part::strictScan) validateOrAbort(line);
  else parseOrAbort(line);
}

void decodePart(Part part, std::string_view line) {
  switch (part) {
    case Part::wholeDecoding: decodeOrAbort(line); return;
    case Part::strictScan: {
      auto end = wayfern::VadedJSONLCodec::scanStrictJSONValue(line, 0, {128, 1'048'576});
      if (!end) std::abort();
      benchmark::DoNotOptimize(end);
      return;
    }
    case Part::valueBuild: {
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
  wayfern::bench::timeSideBySide(state, [&] { decodePart(part, line); }, [&] { floorOf(part, line); });
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

void SmallNotificationsAgainstBoostJSON(benchmark::State& state, Part part) {
  const auto& lines = small();
  wayfern::bench::timeSideBySide(
      state, [&] { for (const auto& line : lines) decodePart(part, line); },
      [&] { for (const auto& line : lines) floorOf(part, line); });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

}  // namespace

BENCHMARK_CAPTURE(OneMiBNotificationAgainstBoostJSON, decodeInboundLine, Part::wholeDecoding)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneMiBNotificationAgainstBoostJSON, strictScanAgainstAValidatingParse, Part::strictScan)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneMiBNotificationAgainstBoostJSON, valueBuildAgainstItsParse, Part::valueBuild)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SmallNotificationsAgainstBoostJSON, decodeInboundLine, Part::wholeDecoding)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SmallNotificationsAgainstBoostJSON, strictScanAgainstAValidatingParse, Part::strictScan)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SmallNotificationsAgainstBoostJSON, valueBuildAgainstItsParse, Part::valueBuild)->Unit(benchmark::kMillisecond);
