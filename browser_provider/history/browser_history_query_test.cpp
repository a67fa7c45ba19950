#include "browser_provider/history/browser_history_query.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "browser_provider/history/history_date_text.hpp"

namespace browser_provider {
namespace {
namespace history_query_tests {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

std::unexpected<BrowserProgramFailure> violation(std::string message) {
  return std::unexpected(BrowserProgramFailure::workerProtocolViolation(std::move(message)));
}

using NormalizedItemResult = std::expected<std::optional<NormalizedBrowserHistoryItem>, BrowserProgramFailure>;

std::unexpected<BrowserProgramFailure> itemInvalid(std::string evidence) {
  return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("history.search", std::move(evidence)));
}

TEST(BrowserHistoryArguments, QueriesAreOneToSixtyFourStringsKeptInOrder) {
  EXPECT_EQ(decodeHistoryQueries(nullptr), std::vector<std::string>{""});
  const Json sixtyFour = JsonArray(64, Json("q"));
  EXPECT_EQ(decodeHistoryQueries(&sixtyFour), std::vector<std::string>(64, "q"));
  const Json ordered = JsonArray{"b", "", "a", "b"};
  EXPECT_EQ(decodeHistoryQueries(&ordered), (std::vector<std::string>{"b", "", "a", "b"}));
  const auto bounded = violation("browser.history queries must be a non-empty bounded array");
  const auto strings = violation("browser.history queries must contain only strings");
  const std::pair<Json, std::unexpected<BrowserProgramFailure>> refusals[] = {
      {JsonArray(65, Json("q")), bounded},
      {JsonArray{}, bounded},
      {nullptr, bounded},
      {JsonObject{}, bounded},
      {"fixture", bounded},
      {JsonArray{"a", 1}, strings},
      {JsonArray{nullptr}, strings},
  };
  for (const auto& [queries, refusal] : refusals) EXPECT_EQ(decodeHistoryQueries(&queries), refusal);
}

TEST(BrowserHistoryArguments, DatesAreInternetDateTimesWithOrWithoutFractions) {
  const auto absent = decodeHistoryDate(nullptr, "from");
  EXPECT_TRUE(absent.has_value() && !absent->has_value());
  const struct {
    std::string_view text;
    std::optional<double> milliseconds;
  } cases[] = {
      {"2026-12-17T09:30:05.250+05:30", 1'797'480'005'250.0},
      {"2026-12-17T04:00:05Z", 1'797'480'005'000.0},
      {"1970-01-01T00:00:00.5Z", 500.0},
      {"1970-01-01T00:00:00.000000001Z", 1e-6},
      {"1969-12-31T23:59:59-00:30", 1'799'000.0},
      {"2024-02-29T12:00:00Z", 1'709'208'000'000.0},
      {"2026-12-17", std::nullopt},
      {"2026-12-17T09:30:05", std::nullopt},
      {"2026-12-17T09:30Z", std::nullopt},
      {"2026-12-17T09:30:05.Z", std::nullopt},
      {"2026-12-17T09:30:05.1234567890Z", std::nullopt},
      {"2026-12-17T09:30:05+0530", std::nullopt},
      {"2026-12-17 09:30:05Z", std::nullopt},
      {"2026-12-17T09:30:05Z ", std::nullopt},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2026-12-17T24:00:00Z", std::nullopt},
      {"2026-12-17T09:30:60Z", std::nullopt},
      {"2026-12-17T09:30:05+24:00", std::nullopt},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.text);
    for (const std::string_view key : {"from", "to"}) {
      const Json value = rule.text;
      const auto decoded = decodeHistoryDate(&value, key);
      if (rule.milliseconds) {
        ASSERT_TRUE(decoded.has_value() && decoded->has_value());
        EXPECT_DOUBLE_EQ(**decoded, *rule.milliseconds);
      } else {
        EXPECT_EQ(decoded, violation("browser.history " + std::string(key) + " must be an ISO 8601 date"));
      }
    }
  }
  const Json number = 1'700'000'000'000;
  EXPECT_EQ(decodeHistoryDate(&number, "to"), violation("browser.history to must be an ISO 8601 date"));
}

TEST(BrowserHistoryItems, ItemsAreRebuiltFromTheirUrlVisitTimeAndTitleOnly) {
  const auto item = [](Json lastVisit, std::optional<Json> title = std::nullopt) {
    JsonObject element{
        {"id", "7"}, {"url", "https://example.com/a"}, {"lastVisitTime", std::move(lastVisit)}, {"visitCount", 3}};
    if (title) element.emplace("title", std::move(*title));
    return Json(std::move(element));
  };
  const auto normalized = [](std::string date, double time, std::optional<std::string> title = std::nullopt) {
    JsonObject value{{"url", "https://example.com/a"}, {"dateVisited", std::move(date)}};
    if (title) value.emplace("title", *title);
    return NormalizedItemResult(NormalizedBrowserHistoryItem{"https://example.com/a", time, std::move(value)});
  };
  EXPECT_EQ(normalizeHistoryItem(item(1'797'480'005'250.0)),
            normalized("2026-12-17T04:00:05.250Z", 1'797'480'005'250.0));
  // The same instant as a signed or unsigned integer gives the same item.
  EXPECT_EQ(normalizeHistoryItem(item(1'797'480'005'250)), normalized("2026-12-17T04:00:05.250Z", 1'797'480'005'250.0));
  EXPECT_EQ(normalizeHistoryItem(item(std::uint64_t{1'797'480'005'250})),
            normalized("2026-12-17T04:00:05.250Z", 1'797'480'005'250.0));
  // Sub-millisecond parts are cut toward the past, before the epoch too.
  EXPECT_EQ(normalizeHistoryItem(item(0.9)), normalized("1970-01-01T00:00:00.000Z", 0.9));
  EXPECT_EQ(normalizeHistoryItem(item(-0.5)), normalized("1969-12-31T23:59:59.999Z", -0.5));
  EXPECT_EQ(normalizeHistoryItem(item(1.0, nullptr)), normalized("1970-01-01T00:00:00.001Z", 1.0));
  EXPECT_EQ(normalizeHistoryItem(item(1.0, std::string(8192, 't'))),
            normalized("1970-01-01T00:00:00.001Z", 1.0, std::string(8192, 't')));
  EXPECT_EQ(normalizeHistoryItem(item(1.0, std::string(8193, 't'))), itemInvalid("history-title-invalid-or-oversized"));
  EXPECT_EQ(normalizeHistoryItem(item(1.0, 5)), itemInvalid("history-title-invalid-or-oversized"));

  const double infinity = std::numeric_limits<double>::infinity();
  const Json skipped[] = {
      JsonObject{{"lastVisitTime", 1}},
      JsonObject{{"url", 5}, {"lastVisitTime", 1}},
      item("1700000000000"),
      item(true),
      item(nullptr),
      JsonObject{{"url", "https://example.com/a"}},
      item(1e300),
      item(infinity),
      item(-infinity),
      item(static_cast<double>(kHistoryLatestMilliseconds) + 1.0),
      item(static_cast<double>(kHistoryEarliestMilliseconds) - 1.0),
  };
  for (const Json& element : skipped) {
    const auto left = normalizeHistoryItem(element);
    EXPECT_TRUE(left.has_value() && !left->has_value()) << kindName(element.kind());
  }
  EXPECT_EQ(normalizeHistoryItem(item(static_cast<double>(kHistoryLatestMilliseconds))),
            normalized("9999-12-31T23:59:59.999Z", static_cast<double>(kHistoryLatestMilliseconds)));
  EXPECT_EQ(normalizeHistoryItem(item(static_cast<double>(kHistoryEarliestMilliseconds))),
            normalized("0000-01-01T00:00:00.000Z", static_cast<double>(kHistoryEarliestMilliseconds)));

  EXPECT_EQ(normalizeHistoryItem(Json("https://example.com/a")), itemInvalid("history-item-not-object"));
  const Json longURL =
      JsonObject{{"url", "https://example.com/" + std::string(32'768 - 20, 'p')}, {"lastVisitTime", 1}};
  EXPECT_TRUE(normalizeHistoryItem(longURL).has_value());
  const Json tooLong =
      JsonObject{{"url", "https://example.com/" + std::string(32'768 - 19, 'p')}, {"lastVisitTime", 1}};
  EXPECT_EQ(normalizeHistoryItem(tooLong), itemInvalid("history-url-oversized"));
}

}  // namespace history_query_tests
}  // namespace
}  // namespace browser_provider
