#pragma once
// One web search: the request, and the validated response with its ranked results, panels, related
// questions and searches, and the account of rejected or omitted candidates.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json_record.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

struct WebSearchRequest {
  std::string query;
  std::int64_t numResults = 0;
  friend bool operator==(const WebSearchRequest&, const WebSearchRequest&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(WebSearchRequest, (query, "query"), (numResults, "num_results"))
// The request as the service receives it: "query", then "num_results".
std::expected<std::string, foundation::JsonWriteError> webSearchRequestText(const WebSearchRequest& request);

struct WebSearchResult {
  std::string title;
  std::string link;
  std::optional<std::string> snippet;
  std::optional<std::string> date;
  std::int64_t position = 0;
  friend bool operator==(const WebSearchResult&, const WebSearchResult&) = default;
};
FOUNDATION_JSON_RECORD(WebSearchResult, title, link, snippet, date, position)

struct WebSearchResultIssue {
  std::int64_t index = 0;  // the candidate's index in the service's list
  std::string field;
  std::string reason;
  friend bool operator==(const WebSearchResultIssue&, const WebSearchResultIssue&) = default;
};
FOUNDATION_JSON_RECORD(WebSearchResultIssue, index, field, reason)

struct WebSearchAnswerBox {
  std::optional<std::string> title;
  std::optional<std::string> answer;
  std::optional<std::string> snippet;
  std::optional<std::string> link;
  friend bool operator==(const WebSearchAnswerBox&, const WebSearchAnswerBox&) = default;
};
FOUNDATION_JSON_RECORD(WebSearchAnswerBox, title, answer, snippet, link)

struct WebSearchKnowledgeGraph {
  std::optional<std::string> title;
  std::optional<std::string> kind;
  std::optional<std::string> website;
  std::optional<std::string> description;
  std::optional<std::string> descriptionLink;
  friend bool operator==(const WebSearchKnowledgeGraph&, const WebSearchKnowledgeGraph&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(WebSearchKnowledgeGraph, (title, "title"), (kind, "kind"), (website, "website"),
                             (description, "description"), (descriptionLink, "description_link"))

struct WebSearchPeopleAlsoAsk {
  std::string question;
  std::optional<std::string> snippet;
  std::optional<std::string> title;
  std::optional<std::string> link;
  friend bool operator==(const WebSearchPeopleAlsoAsk&, const WebSearchPeopleAlsoAsk&) = default;
};
FOUNDATION_JSON_RECORD(WebSearchPeopleAlsoAsk, question, snippet, title, link)

struct WebSearchRelatedSearch {
  std::string query;
  friend bool operator==(const WebSearchRelatedSearch&, const WebSearchRelatedSearch&) = default;
};
FOUNDATION_JSON_RECORD(WebSearchRelatedSearch, query)

struct WebSearchResponse {
  std::string query;
  std::optional<WebSearchAnswerBox> answerBox;
  std::optional<WebSearchKnowledgeGraph> knowledgeGraph;
  std::vector<WebSearchResult> results;
  std::vector<WebSearchPeopleAlsoAsk> peopleAlsoAsk;
  std::vector<WebSearchRelatedSearch> relatedSearches;
  // Set while the executor validates the service's candidates.
  std::vector<WebSearchResultIssue> resultIssues;
  std::int64_t invalidResultCount = 0;
  std::int64_t omittedResultCount = 0;
  friend bool operator==(const WebSearchResponse&, const WebSearchResponse&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(WebSearchResponse, (query, "query"), (answerBox, "answer_box"),
                             (knowledgeGraph, "knowledge_graph"), (results, "results"),
                             (peopleAlsoAsk, "people_also_ask"), (relatedSearches, "related_searches"),
                             (resultIssues, "resultIssues"), (invalidResultCount, "invalidResultCount"),
                             (omittedResultCount, "omittedResultCount"))

}  // namespace wayfern
