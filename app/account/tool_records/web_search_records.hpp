#pragma once
// One web search: the request, and the validated response with its ranked results, panels, related
// questions and searches, and the account of rejected or omitted candidates.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json_coding.hpp"

namespace wayfern {

struct WebSearchRequest {
  std::string query;
  std::int64_t numResults = 0;
  friend bool operator==(const WebSearchRequest&, const WebSearchRequest&) = default;
};

struct WebSearchResult {
  std::string title;
  std::string link;
  std::optional<std::string> snippet;
  std::optional<std::string> date;
  std::int64_t position = 0;
  friend bool operator==(const WebSearchResult&, const WebSearchResult&) = default;
};

struct WebSearchResultIssue {
  std::int64_t index = 0;  // the candidate's index in the service's list
  std::string field;
  std::string reason;
  friend bool operator==(const WebSearchResultIssue&, const WebSearchResultIssue&) = default;
};

struct WebSearchAnswerBox {
  std::optional<std::string> title;
  std::optional<std::string> answer;
  std::optional<std::string> snippet;
  std::optional<std::string> link;
  friend bool operator==(const WebSearchAnswerBox&, const WebSearchAnswerBox&) = default;
};

struct WebSearchKnowledgeGraph {
  std::optional<std::string> title;
  std::optional<std::string> kind;  // "kind" in JSON
  std::optional<std::string> website;
  std::optional<std::string> description;
  std::optional<std::string> descriptionLink;
  friend bool operator==(const WebSearchKnowledgeGraph&, const WebSearchKnowledgeGraph&) = default;
};

struct WebSearchPeopleAlsoAsk {
  std::string question;
  std::optional<std::string> snippet;
  std::optional<std::string> title;
  std::optional<std::string> link;
  friend bool operator==(const WebSearchPeopleAlsoAsk&, const WebSearchPeopleAlsoAsk&) = default;
};

struct WebSearchRelatedSearch {
  std::string query;
  friend bool operator==(const WebSearchRelatedSearch&, const WebSearchRelatedSearch&) = default;
};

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

foundation::Json toJSON(const WebSearchRequest& request);
foundation::Decoded<WebSearchRequest> fromJSON(const foundation::Json& json, foundation::JsonTag<WebSearchRequest>);
foundation::Json toJSON(const WebSearchResult& result);
foundation::Decoded<WebSearchResult> fromJSON(const foundation::Json& json, foundation::JsonTag<WebSearchResult>);
foundation::Json toJSON(const WebSearchResultIssue& issue);
foundation::Decoded<WebSearchResultIssue> fromJSON(const foundation::Json& json,
                                                   foundation::JsonTag<WebSearchResultIssue>);
foundation::Json toJSON(const WebSearchAnswerBox& box);
foundation::Decoded<WebSearchAnswerBox> fromJSON(const foundation::Json& json, foundation::JsonTag<WebSearchAnswerBox>);
foundation::Json toJSON(const WebSearchKnowledgeGraph& graph);
foundation::Decoded<WebSearchKnowledgeGraph> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<WebSearchKnowledgeGraph>);
foundation::Json toJSON(const WebSearchPeopleAlsoAsk& question);
foundation::Decoded<WebSearchPeopleAlsoAsk> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<WebSearchPeopleAlsoAsk>);
foundation::Json toJSON(const WebSearchRelatedSearch& search);
foundation::Decoded<WebSearchRelatedSearch> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<WebSearchRelatedSearch>);
foundation::Json toJSON(const WebSearchResponse& response);
foundation::Decoded<WebSearchResponse> fromJSON(const foundation::Json& json, foundation::JsonTag<WebSearchResponse>);

}  // namespace wayfern
