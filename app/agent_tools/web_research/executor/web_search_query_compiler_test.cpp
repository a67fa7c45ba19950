#include "app/agent_tools/web_research/executor/web_search_query_compiler.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Kind = WebResearchRunRequest::Kind;

// 2025-02-07 10:00:00 UTC: seven days before is 2025-01-31.
constexpr std::chrono::system_clock::time_point kQueryNow{std::chrono::sys_days{std::chrono::year(2025) / 2 / 7} + 10h};

std::expected<std::optional<std::string>, WebResearchRunRequest::Failure> compiledQuery(Kind kind, std::string_view json) {
  return compileSearchQuery(kind, *foundation::readJson(json).value().ifObject(), kQueryNow);
}

TEST(WebSearchQueryCompiler, BuildsEachKindsQuery) {
  const std::vector<std::tuple<Kind, std::string, std::optional<std::string>>> cases = {
      {Kind::search, R"({"q": "  capital of France "})", "  capital of France "},
      {Kind::search, R"({"q": " \n\t", "domains": ["a.test"], "recency": 3})", std::nullopt},
      {Kind::search, R"({})", std::nullopt},
      {Kind::images, R"({"q": "cats", "domains": ["D1", "D2"], "recency": 7})",
       "cats images original source (site:D1 OR site:D2) after:2025-01-31"},
      {Kind::search, R"({"q": "x", "domains": [1, "only.test"]})", "x (site:only.test)"},
      {Kind::search, R"({"q": "x", "domains": []})", "x"},
      {Kind::finance, R"({"ticker": "ACME", "type": "equity", "market": "USA"})",
       "ACME equity price quote currency timestamp market USA"},
      {Kind::finance, R"({"ticker": "BTC", "type": "crypto", "market": ""})", "BTC crypto price quote currency timestamp"},
      {Kind::weather, R"({"location": "Paris"})", "Paris weather forecast today next 7 days"},
      {Kind::weather, R"({"location": "Paris", "start": "2025-02-10", "duration": 3})",
       "Paris weather forecast 2025-02-10 next 3 days"},
      {Kind::sports, R"({"league": "nba", "fn": "standings"})", "nba standings current season"},
      {Kind::sports,
       R"({"league": "nba", "fn": "schedule", "locale": "en", "date_to": "2025-03-01", "team": "BOS", "opponent": "NYK",
           "date_from": "2025-02-01", "num_games": 5})",
       "nba schedule team: BOS opponent: NYK date_from: 2025-02-01 date_to: 2025-03-01 locale: en 5 games"},
      {Kind::open, R"({"ref_id": "web_x", "recency": 3})", std::nullopt},
      {Kind::click, R"({"ref_id": "web_x", "id": 1})", std::nullopt},
      {Kind::find, R"({"ref_id": "web_x", "pattern": "p"})", std::nullopt},
      {Kind::screenshot, R"({"ref_id": "web_x", "pageno": 0})", std::nullopt},
      {Kind::time, R"({"utc_offset": "+03:00"})", std::nullopt},
  };
  for (const auto& [kind, json, query] : cases) {
    const auto compiled = compiledQuery(kind, json);
    ASSERT_TRUE(compiled.has_value()) << json;
    EXPECT_EQ(*compiled, query) << json;
  }
}

TEST(WebSearchQueryCompiler, AQueryOverTheServiceLimitFails) {
  // " images original source" is 23 characters; a composed character counts once.
  const std::string composedE = "e\xCC\x81";
  std::string longest;
  for (int index = 0; index < 2048 - 23; ++index) longest += composedE;
  const auto json = [](const std::string& q) { return R"({"q": ")" + q + R"("})"; };
  EXPECT_TRUE(compiledQuery(Kind::images, json(longest)).has_value()) << "2,048 characters pass";
  EXPECT_EQ(compiledQuery(Kind::images, json(longest + "x")),
            std::unexpected(WebResearchRunRequest::Failure{"compiled query exceeds search service limit"}));
}

}  // namespace
}  // namespace wayfern
