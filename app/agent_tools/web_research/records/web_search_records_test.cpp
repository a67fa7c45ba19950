#include "app/agent_tools/web_research/records/web_search_records.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kMinimalResponse =
    R"({"query": "q", "results": [{"title": "T", "link": "https://a.invalid", "position": 1}],
        "people_also_ask": [{"question": "Why?"}], "related_searches": [{"query": "r"}],
        "resultIssues": [], "invalidResultCount": 0, "omittedResultCount": 2,
        "knowledge_graph": {"type": "Person"}})";

TEST(WebSearchRecords, DecodesOptionalPanelsAndEncodesBackWithoutThem) {
  const auto response = foundation::decodeJSON<WebSearchResponse>(*foundation::readJson(kMinimalResponse));
  ASSERT_TRUE(response.has_value()) << response.error().message();
  EXPECT_FALSE(response->answerBox);
  EXPECT_EQ(response->knowledgeGraph, WebSearchKnowledgeGraph{});
  EXPECT_EQ(response->peopleAlsoAsk[0], (WebSearchPeopleAlsoAsk{"Why?", {}, {}, {}}));
  const auto encoded = toJSON(*response);
  EXPECT_EQ(encoded.find("answer_box"), nullptr);
  EXPECT_EQ(foundation::decodeJSON<WebSearchResponse>(encoded), response);
}

TEST(WebSearchRecords, RequiredMembers) {
  for (const char* removed : {"resultIssues", "invalidResultCount", "omittedResultCount", "results"}) {
    auto json = *foundation::readJson(kMinimalResponse);
    json.ifObject()->erase(removed);
    EXPECT_FALSE(foundation::decodeJSON<WebSearchResponse>(json).has_value()) << removed;
  }
  EXPECT_FALSE(foundation::decodeJSON<WebSearchPeopleAlsoAsk>(*foundation::readJson(R"({"title": "x"})")));
}

TEST(WebSearchRecords, RequestKeysAndOrderMatters) {
  EXPECT_EQ(*webSearchRequestText(WebSearchRequest{"q \"quoted\"", 5}), R"({"query":"q \"quoted\"","num_results":5})");
  WebSearchResponse a{"q", {}, {}, {{"A", "a", {}, {}, 1}, {"B", "b", {}, {}, 2}}, {}, {}, {}, 0, 0};
  auto b = a;
  std::swap(b.results[0], b.results[1]);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace wayfern
