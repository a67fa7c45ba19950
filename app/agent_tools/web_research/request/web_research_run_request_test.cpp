#include "app/agent_tools/web_research/request/web_research_run_request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Kind = WebResearchRunRequest::Kind;
using namespace std::chrono_literals;

// 2025-03-01 12:00:00 UTC.
constexpr std::chrono::system_clock::time_point kNow{std::chrono::sys_days{std::chrono::year(2025) / 3 / 1} + 12h};

std::expected<WebResearchRunRequest, WebResearchRunRequest::ParseFailure> parsed(std::string_view arguments) {
  auto json = foundation::readJson(arguments);
  EXPECT_TRUE(json.has_value()) << arguments;
  return WebResearchRunRequest::parse(json.value_or(foundation::Json()), kNow);
}

// The text the model would see; "accepted" when the call parses.
std::string answerOf(std::string_view arguments) {
  auto request = parsed(arguments);
  return request ? "accepted" : webResearchRunRequestFailureText(request.error());
}

std::string repeated(std::string_view element, std::size_t count) {
  std::string elements;
  for (std::size_t index = 0; index < count; ++index) elements += (index ? "," : "") + std::string(element);
  return elements;
}

struct Case {
  std::string arguments;
  std::string answer;
};

void expectAnswers(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(answerOf(c.arguments), c.answer) << c.arguments;
}

TEST(WebResearchRunRequest, KindsHaveTheirArgumentKeysInTheFixedOrder) {
  std::vector<std::string> rawValues;
  for (const Kind kind : WebResearchRunRequest::kKindOrder) {
    rawValues.emplace_back(webResearchKindRawValue(kind));
    EXPECT_EQ(webResearchKindFromRawValue(rawValues.back()), kind);
  }
  EXPECT_EQ(rawValues, (std::vector<std::string>{"search_query", "image_query", "open", "click", "find", "screenshot",
                                                  "finance", "weather", "sports", "time"}));
  EXPECT_EQ(webResearchKindFromRawValue("search"), std::nullopt);
  EXPECT_EQ(webResearchKindFromRawValue("Open"), std::nullopt);
}

TEST(WebResearchRunRequest, OperationsComeGroupedByKindInTheFixedOrderWhateverTheMemberOrder) {
  auto request = parsed(R"({"time": [{"utc_offset": "+03:00"}], "open": [{"ref_id": "b"}, {"ref_id": "a", "lineno": 4}],
                             "search_query": [{"q": "second"}, {"q": "first"}], "response_length": "medium"})");
  ASSERT_TRUE(request.has_value());
  const std::vector<WebResearchRunRequest::Operation> expected = {
      {Kind::search, {{"q", "second"}}},
      {Kind::search, {{"q", "first"}}},
      {Kind::open, {{"ref_id", "b"}}},
      {Kind::open, {{"ref_id", "a"}, {"lineno", 4}}},
      {Kind::time, {{"utc_offset", "+03:00"}}},
  };
  EXPECT_EQ(request->operations, expected);
  EXPECT_EQ(request->responseLength, "medium");
  EXPECT_EQ(parsed(R"({"search_query": [{"q": "x"}]})")->responseLength, "short") << "the default length";
}

TEST(WebResearchRunRequest, CallsNeedOneToSixteenOperations) {
  const std::string sixteen = R"({"open": [)" + repeated(R"({"ref_id": "r"})", 10) + R"(], "time": [)" +
                              repeated(R"({"utc_offset": "+00:00"})", 6) + "]}";
  const std::string seventeen = R"({"open": [)" + repeated(R"({"ref_id": "r"})", 11) + R"(], "time": [)" +
                                repeated(R"({"utc_offset": "+00:00"})", 6) + "]}";
  expectAnswers({
      {"{}", "invalidArguments: operation count must be 1...16"},
      {R"({"search_query": []})", "invalidArguments: operation count must be 1...16"},
      {R"({"response_length": "long"})", "invalidArguments: operation count must be 1...16"},
      {sixteen, "accepted"},
      {seventeen, "invalidArguments: operation count must be 1...16"},
      {R"({"search_query": [{"q": ""}]})", "accepted"},
  });
}

TEST(WebResearchRunRequest, FourWebSearchesNeedAMediumOrLongResponse) {
  const std::string four = R"("search_query": [)" + repeated(R"({"q": "q"})", 4) + "]";
  const std::string five = R"("search_query": [)" + repeated(R"({"q": "q"})", 5) + "]";
  constexpr std::string_view kLimit = "invalidArguments: search_query: maximum 4; four queries require medium or long";
  expectAnswers({
      {"{" + four + "}", std::string(kLimit)},
      {"{" + four + R"(, "response_length": "short"})", std::string(kLimit)},
      {"{" + four + R"(, "response_length": "medium"})", "accepted"},
      {"{" + four + R"(, "response_length": "long"})", "accepted"},
      {"{" + five + R"(, "response_length": "long"})", std::string(kLimit)},
      {R"({"search_query": [{"q": "a"}, {"q": "b"}, {"q": "c"}]})", "accepted"},
      {R"({"image_query": [)" + repeated(R"({"q": "q"})", 5) + "]}", "accepted"},
  });
}

TEST(WebResearchRunRequest, SchemaRejectionsNameThePathOfTheOffendingValue) {
  const std::string longText(8'193, 'a');
  const std::string longestText(8'192, 'a');
  // 2,731 three-byte characters: 8,193 bytes.
  std::string longUTF8;
  for (int index = 0; index < 2'731; ++index) longUTF8 += "\u20ac";
  expectAnswers({
      {R"([])", "invalidArguments: arguments"},
      {R"({"search": [{"q": "x"}]})", "invalidArguments: arguments.search"},
      {R"({"weather": [{"location": "Paris", "unit": "c"}]})", "invalidArguments: arguments.weather[0].unit"},
      {R"({"weather": [{"location": "Paris"}, {"duration": 3}]})", "invalidArguments: arguments.weather[1].location"},
      {R"({"click": [{"ref_id": "r"}]})", "invalidArguments: arguments.click[0].id"},
      {R"({"response_length": "brief", "time": [{"utc_offset": "+01:00"}]})", "invalidArguments: arguments.response_length"},
      {R"({"response_length": 1, "time": [{"utc_offset": "+01:00"}]})", "invalidArguments: arguments.response_length"},
      {R"({"search_query": {"q": "x"}})", "invalidArguments: arguments.search_query"},
      {R"({"search_query": ["x"]})", "invalidArguments: arguments.search_query[0]"},
      {R"({"search_query": [{"q": null}]})", "invalidArguments: arguments.search_query[0].q"},
      {R"({"search_query": [{"q": true}]})", "invalidArguments: arguments.search_query[0].q"},
      {R"({"search_query": [{"q": "x", "recency": 1.5}]})", "invalidArguments: arguments.search_query[0].recency"},
      {R"({"search_query": [{"q": "x", "recency": 1.0}]})", "invalidArguments: arguments.search_query[0].recency"},
      {R"({"search_query": [{"q": "x", "recency": 1e2}]})", "invalidArguments: arguments.search_query[0].recency"},
      {R"({"search_query": [{"q": "x", "recency": 1000000}]})", "accepted"},
      {R"({"search_query": [{"q": "x", "recency": 1000001}]})", "invalidArguments: arguments.search_query[0].recency"},
      {R"({"search_query": [{"q": "x", "recency": 18446744073709551615}]})",
       "invalidArguments: arguments.search_query[0].recency"},
      {R"({"weather": [{"location": "Paris", "duration": -1}]})", "invalidArguments: arguments.weather[0].duration"},
      {R"({"search_query": [{"q": "x", "domains": ["a.example", 3]}]})",
       "invalidArguments: arguments.search_query[0].domains[1]"},
      {R"({"search_query": [{"q": "x", "domains": [)" + repeated(R"("a.example")", 33) + "]}]}",
       "invalidArguments: arguments.search_query[0].domains"},
      {R"({"open": [)" + repeated(R"({"ref_id": "r"})", 33) + "]}", "invalidArguments: arguments.open"},
      {R"({"search_query": [{"q": ")" + longestText + R"("}]})", "accepted"},
      {R"({"search_query": [{"q": ")" + longText + R"("}]})", "invalidArguments: arguments.search_query[0].q"},
      {R"({"search_query": [{"q": ")" + longUTF8 + R"("}]})", "invalidArguments: arguments.search_query[0].q"},
      {R"({"finance": [{"ticker": "ACME", "type": "bond"}]})", "invalidArguments: arguments.finance[0].type"},
      {R"({"sports": [{"fn": "schedule", "league": "NBA"}]})", "invalidArguments: arguments.sports[0].league"},
  });
}

TEST(WebResearchRunRequest, OperationChecksAnswerTheirOwnMessages) {
  expectAnswers({
      {R"({"open": [{"ref_id": " \n\t "}]})", "invalidArguments: open.ref_id"},
      {R"({"find": [{"ref_id": "r", "pattern": ""}]})", "invalidArguments: find.pattern"},
      {R"({"find": [{"ref_id": "", "pattern": ""}]})", "invalidArguments: find.ref_id"},
      {R"({"weather": [{"location": "\u3000"}]})", "invalidArguments: weather.location"},
      {R"({"finance": [{"ticker": " ", "type": "equity"}]})", "invalidArguments: finance.ticker"},
      {R"({"click": [{"ref_id": "  ", "id": 3}]})", "invalidArguments: click.ref_id"},
      {R"({"weather": [{"location": "Paris", "start": "2025-02-30"}]})", "invalidArguments: start"},
      {R"({"weather": [{"location": "Paris", "start": "2025-2-03"}]})", "invalidArguments: start"},
      {R"({"weather": [{"location": "Paris", "start": "2025-02-3"}]})", "invalidArguments: start"},
      {R"({"weather": [{"location": "Paris", "start": "25-02-03"}]})", "invalidArguments: start"},
      {R"({"weather": [{"location": "Paris", "start": "2025/02/03"}]})", "invalidArguments: start"},
      {R"({"weather": [{"location": "Paris", "start": "2025-02-03T00:00"}]})", "invalidArguments: start"},
      {R"({"weather": [{"location": "Paris", "start": " 2025-02-03"}]})", "invalidArguments: start"},
      {R"({"weather": [{"location": "Paris", "start": "0000-01-01"}]})", "invalidArguments: start"},
      {R"({"weather": [{"location": "Paris", "start": "2024-02-29"}]})", "accepted"},
      {R"({"weather": [{"location": "Paris", "start": "2025-02-29"}]})", "invalidArguments: start"},
      {R"({"sports": [{"fn": "schedule", "league": "nba", "date_from": "2025-13-01"}]})", "invalidArguments: date_from"},
      {R"({"sports": [{"fn": "schedule", "league": "nba", "date_to": ""}]})", "invalidArguments: date_to"},
      {R"({"weather": [{"location": "Paris", "duration": 0}]})", "invalidArguments: duration"},
      {R"({"weather": [{"location": "Paris", "duration": 366}]})", "accepted"},
      {R"({"weather": [{"location": "Paris", "duration": 367}]})", "invalidArguments: duration"},
      {R"({"sports": [{"fn": "schedule", "league": "nba", "num_games": 0}]})", "invalidArguments: num_games"},
      {R"({"sports": [{"fn": "schedule", "league": "nba", "num_games": 100}]})", "accepted"},
      {R"({"sports": [{"fn": "schedule", "league": "nba", "num_games": 101}]})", "invalidArguments: num_games"},
      {R"({"sports": [{"fn": "schedule", "league": "nba", "date_from": "2025-02-03", "date_to": "2025-02-02"}]})",
       "invalidArguments: date_to precedes date_from"},
      {R"({"sports": [{"fn": "schedule", "league": "nba", "date_from": "2025-02-03", "date_to": "2025-02-03"}]})",
       "accepted"},
      {R"({"time": [{"utc_offset": "+14:30"}]})", "invalidUTCOffset"},
      {R"({"time": [{"utc_offset": "+3:00"}]})", "invalidUTCOffset"},
      {R"({"time": [{"utc_offset": "+05:60"}]})", "invalidUTCOffset"},
      {R"({"time": [{"utc_offset": "-14:00"}]})", "accepted"},
      {R"({"time": [{"utc_offset": "+05:45"}]})", "accepted"},
      {R"({"search_query": [{"q": "x", "domains": ["docs.example.org"]}]})", "accepted"},
      {R"({"search_query": [{"q": "x", "domains": ["example.org/path"]}]})", "invalidArguments: domains"},
      {R"({"search_query": [{"q": "x", "domains": [""]}]})", "invalidArguments: domains"},
      {R"({"image_query": [{"q": "x", "domains": ["a.example", "user@b.example"]}]})", "invalidArguments: domains"},
      {R"({"image_query": [{"q": "x", "domains": ["b.example:443"]}]})", "invalidArguments: domains"},
      {R"({"image_query": [{"q": "x", "domains": ["a b"]}]})", "invalidArguments: domains"},
      {R"({"image_query": [{"q": "x", "domains": ["a?b"]}]})", "invalidArguments: domains"},
      {R"({"image_query": [{"q": "x", "domains": ["a#b"]}]})", "invalidArguments: domains"},
      {R"({"image_query": [{"q": "x", "domains": ["%zz"]}]})", "invalidArguments: domains"},
  });
}

TEST(WebResearchRunRequest, TheFirstFailureEndsTheParse) {
  expectAnswers({
      // The schema is checked before any operation.
      {R"({"open": [{"ref_id": ""}], "time": [{"utc_offset": 3}]})", "invalidArguments: arguments.time[0].utc_offset"},
      // The web search limit comes before the operations of later kinds.
      {R"({"open": [{"ref_id": ""}], "search_query": [)" + repeated(R"({"q": "q"})", 4) + "]}",
       "invalidArguments: search_query: maximum 4; four queries require medium or long"},
      // Kinds are checked in their fixed order, not in the call's member order.
      {R"({"time": [{"utc_offset": "+99:00"}], "open": [{"ref_id": ""}]})", "invalidArguments: open.ref_id"},
      // Blank members are checked before dates, dates before counts.
      {R"({"weather": [{"location": "", "start": "x", "duration": 0}]})", "invalidArguments: weather.location"},
      {R"({"weather": [{"location": "Paris", "start": "x", "duration": 0}]})", "invalidArguments: start"},
      // Seventeen valid operations: the count, once every operation passed.
      {R"({"open": [)" + repeated(R"({"ref_id": "r"})", 17) + "]}", "invalidArguments: operation count must be 1...16"},
  });
}

}  // namespace
}  // namespace wayfern
