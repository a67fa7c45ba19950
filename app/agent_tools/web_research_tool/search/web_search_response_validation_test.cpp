#include "app/agent_tools/web_research_tool/search/web_search_response_validation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

std::string resultItem(const std::string& title, const std::string& url) {
  return R"({"title":")" + title + R"(","url":")" + url + R"("})";
}

std::string answerOf(const std::vector<std::string>& results, const std::string& query = "birds") {
  std::string body = R"({"query":")" + query + R"(","results":[)";
  for (std::size_t index = 0; index < results.size(); ++index) body += (index > 0 ? "," : "") + results[index];
  return body + "]}";
}

// `depth` arrays around a number: with an object around them, the number sits `depth` + 1 levels deep.
std::string nestedArrays(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

TEST(WebSearchResponseDecoding, FailuresOfTheWholeAnswer) {
  const auto decoding = WebSearchFailure::responseDecodingFailed;
  const auto schema = WebSearchFailure::responseSchemaMismatch;
  struct Row {
    const char* label;
    std::string body;
    std::int64_t numResults;
    WebSearchFailure expected;
  };
  const Row rows[] = {
      {"no results asked for", R"({"query":"q","results":null})", 0, schema("responseLimits")},
      {"eleven results asked for", R"({"query":"q","results":null})", 11, schema("responseLimits")},
      {"blank query", R"({"query":"   ","results":[]})", 3, schema("query")},
      {"query of line breaks", "{\"query\":\"\\n\\u2028\",\"results\":[]}", 3, schema("query")},
      {"repeated key", R"({"query":"q","query":"r","results":null})", 3, decoding("response", "duplicateKey")},
      {"a second value", R"({"query":"q","results":null} {})", 3, decoding("response", "invalidOrExcessiveJSON")},
      {"not JSON", "query=q", 3, decoding("response", "invalidOrExcessiveJSON")},
      {"empty body", "", 3, decoding("response", "invalidOrExcessiveJSON")},
      {"65 levels deep", R"({"query":"q","results":null,"x":)" + nestedArrays(64) + "}", 3,
       decoding("response", "invalidOrExcessiveJSON")},
      {"not an object", "[]", 3, decoding("response", "typeMismatch")},
      {"error string", R"({"error":"quota","query":"q","results":null})", 3, decoding("response.error", "invalidData")},
      {"error object", R"({"error":{},"query":"q","results":null})", 3, decoding("response.error", "invalidData")},
      {"success false", R"({"success":false,"query":"q","results":null})", 3, decoding("response.success", "invalidData")},
      {"success text", R"({"success":"yes","query":"q","results":null})", 3, decoding("response.success", "typeMismatch")},
      {"error before success", R"({"success":false,"error":1,"query":"q","results":null})", 3,
       decoding("response.error", "invalidData")},
      {"query missing", R"({"results":null})", 3, decoding("response.query", "missingField")},
      {"query null", R"({"query":null,"results":null})", 3, decoding("response.query", "nullValue")},
      {"query number", R"({"query":7,"results":null})", 3, decoding("response.query", "typeMismatch")},
      {"results missing", R"({"query":"q"})", 3, decoding("response.results", "missingField")},
      {"results object", R"({"query":"q","results":{}})", 3, decoding("response.results", "typeMismatch")},
  };
  for (const auto& row : rows) EXPECT_EQ(decodeSearchResponse(row.body, row.numResults), std::unexpected(row.expected)) << row.label;
}

TEST(WebSearchResponseDecoding, NullResultsAndAcceptedEnvelopes) {
  const std::string bodies[] = {
      R"({"query":"birds","results":null})",
      R"( {"query":"birds","results":[],"extra":[1]} )",
      R"({"query":"birds","results":null,"error":null,"success":true})",
      R"({"query":"birds","results":null,"success":null})",
      R"({"query":"birds","results":null,"x":)" + nestedArrays(63) + "}",
  };
  for (const auto& body : bodies) {
    WebSearchResponse expected;
    expected.query = "birds";
    EXPECT_EQ(decodeSearchResponse(body, 5), expected) << body;
  }
  // The query is kept as received, blanks included.
  EXPECT_EQ(decodeSearchResponse(R"({"query":" birds ","results":null})", 5)->query, " birds ");
}

TEST(WebSearchResponseDecoding, EachCandidateIsCheckedOnItsOwn) {
  const std::vector<std::string> candidates = {
      resultItem("First", "https://a.test/1"),
      R"({"url":"https://a.test/2"})",
      R"({"title":null,"url":"https://a.test/3"})",
      R"({"title":"T","url":5})",
      R"({"title":"T","url":"https://a.test/5","snippet":[]})",
      "7",
      "null",
      resultItem("  ", "https://a.test/8"),
      resultItem("Ftp", "ftp://a.test/9"),
      resultItem("User", "https://user@a.test/10"),
      resultItem("Blank", "https://a.test/a b"),
      resultItem("Line separator", "https://a.test/\u2028"),
      resultItem("No host", "https:///path"),
      resultItem("Relative", "/path"),
      R"({"title":" Kept ","url":"HTTP://a.test/15","snippet":""})",
      R"({"title":"Snippet null","url":"https://a.test/16","snippet":null})",
  };
  const auto response = decodeSearchResponse(answerOf(candidates), 10);
  ASSERT_TRUE(response);
  const std::vector<WebSearchResultIssue> issues = {
      {1, "response.results.[1].title", "missingField"}, {2, "response.results.[2].title", "nullValue"},
      {3, "response.results.[3].url", "typeMismatch"},   {4, "response.results.[4].snippet", "typeMismatch"},
      {5, "response.results.[5]", "typeMismatch"},       {6, "response.results.[6]", "nullValue"},
      {7, "title", "blankValue"},                        {8, "url", "invalidSourceURL"},
      {9, "url", "invalidSourceURL"},                    {10, "url", "invalidSourceURL"},
      {11, "url", "invalidSourceURL"},                   {12, "url", "invalidSourceURL"},
      {13, "url", "invalidSourceURL"},
  };
  EXPECT_EQ(response->resultIssues, issues);
  EXPECT_EQ(response->invalidResultCount, 13);
  EXPECT_EQ(response->omittedResultCount, 0);
  const std::vector<WebSearchResult> results = {
      {"First", "https://a.test/1", std::nullopt, std::nullopt, 1},
      {" Kept ", "HTTP://a.test/15", "", std::nullopt, 15},
      {"Snippet null", "https://a.test/16", std::nullopt, std::nullopt, 16},
  };
  EXPECT_EQ(response->results, results);
}

TEST(WebSearchResponseDecoding, ResultsBeyondTheRequestedNumberAreOmitted) {
  std::vector<std::string> candidates;
  for (int index = 0; index < 5; ++index) candidates.push_back(resultItem("R", "https://a.test/" + std::to_string(index)));
  const auto response = decodeSearchResponse(answerOf(candidates), 2);
  ASSERT_TRUE(response);
  ASSERT_EQ(response->results.size(), 2u);
  EXPECT_EQ(response->results[0].position, 1);
  EXPECT_EQ(response->results[1].position, 2);
  EXPECT_EQ(response->omittedResultCount, 3);
  EXPECT_EQ(response->invalidResultCount, 0);

  // An invalid candidate keeps its position: the next valid one is third.
  const auto skipping = decodeSearchResponse(
      answerOf({resultItem("A", "https://a.test/1"), resultItem("B", "ftp://a.test/2"), resultItem("C", "https://a.test/3")}), 10);
  ASSERT_TRUE(skipping);
  ASSERT_EQ(skipping->results.size(), 2u);
  EXPECT_EQ(skipping->results[1].position, 3);
}

TEST(WebSearchResponseDecoding, OnlyTheFirst32IssuesAreKept) {
  std::vector<std::string> candidates(40, resultItem("Bad", "ftp://a.test/"));
  const auto response = decodeSearchResponse(answerOf(candidates), 10);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->invalidResultCount, 40);
  ASSERT_EQ(response->resultIssues.size(), 32u);
  EXPECT_EQ(response->resultIssues.back().index, 31);
}

TEST(SearchSourceLink, AcceptsWebURLsWithAHostOnly) {
  const std::pair<std::string, std::optional<std::string>> rows[] = {
      {"https://a.test/p?q=1#f", "https://a.test/p?q=1#f"},
      {"http://a.test:8080", "http://a.test:8080"},
      {"HtTpS://A.test/", "HtTpS://A.test/"},
      {"https://[::1]/x", "https://[::1]/x"},
      {"https://a.test/caf\xC3\xA9", "https://a.test/caf%C3%A9"},
      {"https://a.test/a|b", "https://a.test/a%7Cb"},
      {"https://caf\xC3\xA9.test/", std::nullopt},
      {"ftp://a.test/", std::nullopt},
      {"mailto:a@a.test", std::nullopt},
      {"https://:pw@a.test/", std::nullopt},
      {"https://user@a.test/", std::nullopt},
      {"https://", std::nullopt},
      {"https:a.test", std::nullopt},
      {"a.test/page", std::nullopt},
      {"https://a.test/\t", std::nullopt},
      {"https://a.test/\xC2\x85", std::nullopt},
      {"https://a.test/\xE2\x80\xA9", std::nullopt},
      {"https://a.test/%zz", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, expected] : rows) EXPECT_EQ(searchSourceLink(url), expected) << url;
}

}  // namespace
}  // namespace wayfern
