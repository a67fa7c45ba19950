#include "browser_provider/persistent_observers/developer_logs/dev_log_entry.hpp"

#include <gtest/gtest.h>

#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Level = BrowserDevLogLevel;

constexpr std::string_view kStamp = "2027-01-01T00:00:00.000Z";

JsonObject consoleCall(std::string type, JsonArray arguments, std::optional<std::string> firstFrameURL = {}) {
  JsonObject parameters{{"type", std::move(type)}, {"args", std::move(arguments)}};
  if (firstFrameURL) {
    parameters.emplace("stackTrace", JsonObject{{"callFrames", JsonArray{JsonObject{{"url", *firstFrameURL}},
                                                                         JsonObject{{"url", "https://b.test/"}}}}});
  }
  return parameters;
}

JsonObject remote(std::string type, std::optional<Json> value, std::optional<std::string> description = {}) {
  JsonObject object{{"type", std::move(type)}};
  if (value) object.emplace("value", *value);
  if (description) object.emplace("description", *description);
  return object;
}

TEST(DevLogEntryConversion, ConsoleCallsBecomeOneLineEach) {
  struct Case {
    const char* name;
    JsonObject parameters;
    BrowserDevLogEntry entry;
  };
  const std::vector<Case> cases{
      {"no arguments", consoleCall("log", {}), {Level::log, "", std::string(kStamp), {}}},
      {"string, true and null",
       consoleCall("info", {remote("string", Json("a b")), remote("boolean", Json(true)), remote("object", Json())},
                   "https://a.test/app.js"),
       {Level::info, "a b true null", std::string(kStamp), "https://a.test/app.js"}},
      {"numbers",
       consoleCall("debug", {remote("number", Json(std::int64_t{-3})), remote("number", Json(0.1))}),
       {Level::debug, "-3 0.1", std::string(kStamp), {}}},
      {"function by description, node without either",
       consoleCall("warning", {remote("function", {}, "function f() {}"), remote("object", {}), Json("raw")}),
       {Level::warn, "function f() {} [object] [object]", std::string(kStamp), {}}},
      {"string type without a primitive value",
       consoleCall("warn", {remote("string", Json(JsonObject{}))}),
       {Level::warn, "", std::string(kStamp), {}}},
      {"table is a plain line, empty frame url is none",
       consoleCall("table", {remote("string", Json("t"))}, ""),
       {Level::log, "t", std::string(kStamp), {}}},
      {"error", consoleCall("error", {remote("string", Json("bad"))}), {Level::error, "bad", std::string(kStamp), {}}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(consoleEntry(testCase.parameters, std::string(kStamp)), testCase.entry);
  }
  EXPECT_EQ(consoleEntry({{"type", "log"}}, std::string(kStamp)),
            std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::string(kDevLogObservationMethod),
                                                                           "Runtime.consoleAPICalled-invalid")));
}

TEST(DevLogEntryConversion, ExceptionsAreErrors) {
  const auto entry = [](JsonObject details) {
    return exceptionEntry({{"exceptionDetails", std::move(details)}}, std::string(kStamp));
  };
  EXPECT_EQ(entry({{"exception", JsonObject{{"value", "thrown text"}, {"description", "Error: x"}}},
                   {"text", "Uncaught"},
                   {"url", "https://a.test/app.js"}}),
            (BrowserDevLogEntry{Level::error, "thrown text", std::string(kStamp), "https://a.test/app.js"}));
  EXPECT_EQ(entry({{"exception", JsonObject{{"description", "Error: x\n    at f"}}}, {"text", "Uncaught"}}),
            (BrowserDevLogEntry{Level::error, "Error: x\n    at f", std::string(kStamp), {}}));
  EXPECT_EQ(entry({{"text", "Uncaught SyntaxError"}, {"url", ""}}),
            (BrowserDevLogEntry{Level::error, "Uncaught SyntaxError", std::string(kStamp), {}}));
  EXPECT_EQ(entry({}), (BrowserDevLogEntry{Level::error, "Uncaught exception", std::string(kStamp), {}}));
  EXPECT_EQ(exceptionEntry({{"exceptionDetails", "text"}}, std::string(kStamp)),
            std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::string(kDevLogObservationMethod),
                                                                           "Runtime.exceptionThrown-invalid")));
}

TEST(DevLogEntryConversion, PageTextsAreCutNotRefused) {
  const std::string atLimit(kDevLogMessageMaximumBytes, 'a');
  EXPECT_EQ(consoleEntry(consoleCall("log", {remote("string", Json(atLimit))}), "t")->message, atLimit);
  // One byte over, and a character that would straddle the cut.
  for (const std::string& longer :
       {atLimit + "b", std::string(kDevLogMessageMaximumBytes - kDevLogTruncationMarker.size() - 1, 'a') + "\u00e9" +
                           std::string(20, 'z')}) {
    const auto message = consoleEntry(consoleCall("log", {remote("string", Json(longer))}), "t")->message;
    EXPECT_LE(message.size(), kDevLogMessageMaximumBytes);
    EXPECT_TRUE(message.ends_with(kDevLogTruncationMarker));
    EXPECT_TRUE(foundation::text::isValidUTF8(message));
    EXPECT_TRUE(longer.starts_with(message.substr(0, message.size() - kDevLogTruncationMarker.size())));
  }
  // Arguments each within the limit, joined beyond it.
  const std::string half(kDevLogMessageMaximumBytes / 2, 'h');
  const auto joined =
      consoleEntry(consoleCall("log", {remote("string", Json(half)), remote("string", Json(half))}), "t")->message;
  EXPECT_EQ(joined.size(), kDevLogMessageMaximumBytes);
  EXPECT_TRUE(joined.ends_with(kDevLogTruncationMarker));
  const auto described = consoleEntry(consoleCall("log", {remote("object", {}, atLimit + "x")}), "t")->message;
  EXPECT_TRUE(described.ends_with(kDevLogTruncationMarker));
  // A URL over its limit is left out rather than cut into another one.
  const std::string longURL = "https://a.test/" + std::string(kDevLogURLMaximumBytes, 'u');
  EXPECT_EQ(consoleEntry(consoleCall("log", {}, longURL), "t")->url, std::nullopt);
}

TEST(DevLogEntryConversion, TimestampsAreUTCToTheMillisecond) {
  using namespace std::chrono;
  const sys_days day = year(2027) / January / 2;
  EXPECT_EQ(devLogTimestamp(day + hours(3) + minutes(4) + seconds(5) + microseconds(678'999)),
            "2027-01-02T03:04:05.678Z");
  EXPECT_EQ(devLogTimestamp(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

}  // namespace
}  // namespace browser_provider
