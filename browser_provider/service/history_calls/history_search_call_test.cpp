#include "browser_provider/service/history_calls/history_search_call.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "browser_provider/service/session_group_calls/testing/scripted_extension.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {
namespace history_search_call_tests {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::BrokerAnswer;
using testing::onTheConnection;
using Failure = BrowserProgramFailure;

// 2026-01-02T03:04:05.678Z and a second later.
constexpr std::int64_t kVisit = 1'767'323'045'678;

JsonObject row(std::string url, std::int64_t visit, std::optional<std::string> title = std::nullopt) {
  JsonObject found{{"id", "1"}, {"url", std::move(url)}, {"lastVisitTime", visit}, {"visitCount", 3}};
  if (title) found.emplace("title", *title);
  return found;
}

// The history the extension answers with, per query text.
testing::ScriptedExtension historyAnswering(std::map<std::string, BrokerAnswer> byText) {
  return testing::ScriptedExtension({{"history.search", [byText](const JsonArray& arguments) -> BrokerAnswer {
                                        const auto found = byText.find(*arguments.at(0).findString("text"));
                                        return found != byText.end() ? found->second : BrokerAnswer(Json(JsonArray{}));
                                      }}});
}

std::vector<Json> searchesSent(const testing::ScriptedExtension& extension) {
  std::vector<Json> searches;
  for (const auto& call : extension.calls()) searches.push_back(call);
  return searches;
}

Json searchCall(JsonObject search) {
  return JsonObject{{"namespace", "history"},
                    {"method", "search"},
                    {"arguments", JsonArray{std::move(search)}},
                    {"resultContract", "required"},
                    {"interruptMethods", JsonArray{}},
                    {"preserveConnectionOnResponseSilence", false}};
}

TEST(HistorySearchCall, ArgumentsAreRefusedBeforeTheBrowserIsAsked) {
  auto extension = historyAnswering({});
  HistorySearchCall history;
  const auto limitInvalid = Failure::workerProtocolViolation("browser.history limit must be a positive integer");
  const auto limitTooLarge = Failure::workerProtocolViolation("browser.history limit must be at most 10000");
  const std::pair<Json, Failure> cases[] = {
      {onTheConnection({{"limit", 10'001}}), limitTooLarge},
      {onTheConnection({{"limit", std::numeric_limits<std::int64_t>::max()}}), limitTooLarge},
      {onTheConnection({{"limit", std::numeric_limits<std::uint64_t>::max()}}), limitTooLarge},
      {onTheConnection({{"limit", 0}}), limitInvalid},
      {onTheConnection({{"limit", -3}}), limitInvalid},
      {onTheConnection({{"limit", 2.5}}), limitInvalid},
      {onTheConnection({{"limit", 10.0}}), limitInvalid},
      {onTheConnection({{"limit", "10"}}), limitInvalid},
      {onTheConnection({{"queries", nullptr}}),
       Failure::workerProtocolViolation("browser.history queries must be a non-empty bounded array")},
      {onTheConnection({{"queries", JsonArray(65, "a")}}),
       Failure::workerProtocolViolation("browser.history queries must be a non-empty bounded array")},
      {onTheConnection({{"queries", JsonArray{"a", 1}}}),
       Failure::workerProtocolViolation("browser.history queries must contain only strings")},
      {onTheConnection({{"from", "2026-01-02"}}),
       Failure::workerProtocolViolation("browser.history from must be an ISO 8601 date")},
      {onTheConnection({{"to", "2026-01-02T03:04:05"}}),
       Failure::workerProtocolViolation("browser.history to must be an ISO 8601 date")},
      {onTheConnection({{"text", "fixture"}}),
       Failure::workerProtocolViolation("browser connection target arguments invalid")},
  };
  for (const auto& [arguments, failure] : cases) {
    SCOPED_TRACE(foundation::writeJson(arguments).value_or(""));
    EXPECT_EQ(extension.run(history, "browser.history", arguments), std::unexpected(failure));
  }
  EXPECT_TRUE(extension.calls().empty());
}

TEST(HistorySearchCall, EachQueryIsOneSearchOverTheWindowAsked) {
  const struct {
    std::string_view name;
    JsonObject arguments;
    std::vector<Json> searches;
  } cases[] = {
      {"everything", {}, {searchCall({{"text", ""}, {"maxResults", 100}, {"startTime", 0.0}})}},
      {"only an end",
       {{"to", "2026-01-02T03:04:05.678Z"}, {"limit", 5}},
       {searchCall({{"text", ""}, {"maxResults", 5}, {"startTime", 0.0}, {"endTime", double(kVisit)}})}},
      {"only a start, in another zone",
       {{"from", "2026-01-02T04:04:05.678+01:00"}, {"queries", JsonArray{"b", "a"}}},
       {searchCall({{"text", "b"}, {"maxResults", 100}, {"startTime", double(kVisit)}}),
        searchCall({{"text", "a"}, {"maxResults", 100}, {"startTime", double(kVisit)}})}},
      {"the largest limit", {{"limit", 10'000}}, {searchCall({{"text", ""}, {"maxResults", 10'000}, {"startTime", 0.0}})}},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    auto extension = historyAnswering({});
    HistorySearchCall history;
    const auto answer = extension.run(history, "browser.history", onTheConnection(rule.arguments));
    ASSERT_TRUE(answer.has_value()) << answer.error().code();
    EXPECT_EQ(searchesSent(extension), rule.searches);
    EXPECT_EQ(
        *answer,
        Json(JsonObject{{"status", "succeeded"},
                        {"target", JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "connection-1"}}},
                        {"items", JsonArray{}},
                        {"contentTrust", "untrustedBrowserContent"},
                        {"uncertainty", JsonArray{}},
                        {"availableNextSteps", JsonArray{}},
                        {"decisionRequired", false}}));
  }
}

TEST(HistorySearchCall, RowsOfAllQueriesAreOrderedNewestFirstOncePerPageUpToTheLimit) {
  const std::map<std::string, BrokerAnswer> byText{
      {"news", Json(JsonArray{row("https://a.test/old", kVisit - 5'000, "Old"), row("https://a.test/same", kVisit),
                              JsonObject{{"title", "no url"}, {"lastVisitTime", kVisit + 9'000}},
                              row("https://a.test/both", kVisit + 1'000)})},
      {"fixture", Json(JsonArray{row("https://b.test/same", kVisit), row("https://a.test/both", kVisit + 2'000, "Both"),
                                 row("https://b.test/oldest", kVisit - 9'000)})},
  };
  const auto item = [](std::string url, std::string date, std::optional<std::string> title = std::nullopt) {
    JsonObject value{{"url", std::move(url)}, {"dateVisited", std::move(date)}};
    if (title) value.emplace("title", *title);
    return Json(value);
  };
  const struct {
    std::int64_t limit;
    JsonArray items;
  } cases[] = {
      {10,
       {item("https://a.test/both", "2026-01-02T03:04:07.678Z", "Both"),
        // Equal visits keep the order of the queries that found them.
        item("https://a.test/same", "2026-01-02T03:04:05.678Z"),
        item("https://b.test/same", "2026-01-02T03:04:05.678Z"),
        item("https://a.test/old", "2026-01-02T03:04:00.678Z", "Old"),
        item("https://b.test/oldest", "2026-01-02T03:03:56.678Z")}},
      {2,
       {item("https://a.test/both", "2026-01-02T03:04:07.678Z", "Both"),
        item("https://a.test/same", "2026-01-02T03:04:05.678Z")}},
  };
  for (const auto& rule : cases) {
    auto extension = historyAnswering(byText);
    HistorySearchCall history;
    const auto answer =
        extension.run(history, "browser.history",
                      onTheConnection({{"queries", JsonArray{"news", "fixture"}}, {"limit", rule.limit}}));
    ASSERT_TRUE(answer.has_value()) << answer.error().code();
    EXPECT_EQ(*answer->find("items"), Json(rule.items));
  }
}

TEST(HistorySearchCall, AnUntrustworthyAnswerFailsTheWholeCall) {
  const std::pair<BrokerAnswer, Failure> cases[] = {
      {Json(JsonObject{{"url", "https://a.test/"}}),
       Failure::zurireviResponseInvalid("history.search", "result-not-array")},
      {Json(JsonArray{row("https://a.test/", kVisit), "https://b.test/"}),
       Failure::zurireviResponseInvalid("history.search", "history-item-not-object")},
      {Json(JsonArray{row("https://a.test/", kVisit, std::string(8'193, 't'))}),
       Failure::zurireviResponseInvalid("history.search", "history-title-invalid-or-oversized")},
      {Failure::zurireviAPIError("API_ERROR", "history is off"),
       Failure::zurireviAPIError("API_ERROR", "history is off")},
  };
  for (const auto& [answered, failure] : cases) {
    auto extension = historyAnswering({{"second", answered}});
    HistorySearchCall history;
    const auto answer =
        extension.run(history, "browser.history", onTheConnection({{"queries", JsonArray{"first", "second"}}}));
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().innermostFailure(), failure) << answer.error().code();
  }
}

}  // namespace history_search_call_tests
}  // namespace
}  // namespace browser_provider
