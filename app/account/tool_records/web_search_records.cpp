#include "app/account/tool_records/web_search_records.hpp"

namespace wayfern {

using foundation::Decoded;
using foundation::Json;
using foundation::JsonObjectReader;
using foundation::JsonObjectWriter;
using foundation::JsonTag;

Json toJSON(const WebSearchRequest& request) {
  return JsonObjectWriter().set("query", request.query).set("num_results", request.numResults).done();
}

Decoded<WebSearchRequest> fromJSON(const Json& json, JsonTag<WebSearchRequest>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(query, reader.required<std::string>("query"));
  FOUNDATION_TRY(numResults, reader.required<std::int64_t>("num_results"));
  return WebSearchRequest{std::move(query), numResults};
}

Json toJSON(const WebSearchResult& result) {
  return JsonObjectWriter()
      .set("title", result.title)
      .set("link", result.link)
      .setIfPresent("snippet", result.snippet)
      .setIfPresent("date", result.date)
      .set("position", result.position)
      .done();
}

Decoded<WebSearchResult> fromJSON(const Json& json, JsonTag<WebSearchResult>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(title, reader.required<std::string>("title"));
  FOUNDATION_TRY(link, reader.required<std::string>("link"));
  FOUNDATION_TRY(snippet, reader.optional<std::string>("snippet"));
  FOUNDATION_TRY(date, reader.optional<std::string>("date"));
  FOUNDATION_TRY(position, reader.required<std::int64_t>("position"));
  return WebSearchResult{std::move(title), std::move(link), std::move(snippet), std::move(date), position};
}

Json toJSON(const WebSearchResultIssue& issue) {
  return JsonObjectWriter().set("index", issue.index).set("field", issue.field).set("reason", issue.reason).done();
}

Decoded<WebSearchResultIssue> fromJSON(const Json& json, JsonTag<WebSearchResultIssue>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(index, reader.required<std::int64_t>("index"));
  FOUNDATION_TRY(field, reader.required<std::string>("field"));
  FOUNDATION_TRY(reason, reader.required<std::string>("reason"));
  return WebSearchResultIssue{index, std::move(field), std::move(reason)};
}

Json toJSON(const WebSearchAnswerBox& box) {
  return JsonObjectWriter()
      .setIfPresent("title", box.title)
      .setIfPresent("answer", box.answer)
      .setIfPresent("snippet", box.snippet)
      .setIfPresent("link", box.link)
      .done();
}

Decoded<WebSearchAnswerBox> fromJSON(const Json& json, JsonTag<WebSearchAnswerBox>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(title, reader.optional<std::string>("title"));
  FOUNDATION_TRY(answer, reader.optional<std::string>("answer"));
  FOUNDATION_TRY(snippet, reader.optional<std::string>("snippet"));
  FOUNDATION_TRY(link, reader.optional<std::string>("link"));
  return WebSearchAnswerBox{std::move(title), std::move(answer), std::move(snippet), std::move(link)};
}

Json toJSON(const WebSearchKnowledgeGraph& graph) {
  return JsonObjectWriter()
      .setIfPresent("title", graph.title)
      .setIfPresent("kind", graph.kind)
      .setIfPresent("website", graph.website)
      .setIfPresent("description", graph.description)
      .setIfPresent("description_link", graph.descriptionLink)
      .done();
}

Decoded<WebSearchKnowledgeGraph> fromJSON(const Json& json, JsonTag<WebSearchKnowledgeGraph>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(title, reader.optional<std::string>("title"));
  FOUNDATION_TRY(kind, reader.optional<std::string>("kind"));
  FOUNDATION_TRY(website, reader.optional<std::string>("website"));
  FOUNDATION_TRY(description, reader.optional<std::string>("description"));
  FOUNDATION_TRY(descriptionLink, reader.optional<std::string>("description_link"));
  return WebSearchKnowledgeGraph{std::move(title), std::move(kind), std::move(website), std::move(description),
                                 std::move(descriptionLink)};
}

Json toJSON(const WebSearchPeopleAlsoAsk& question) {
  return JsonObjectWriter()
      .set("question", question.question)
      .setIfPresent("snippet", question.snippet)
      .setIfPresent("title", question.title)
      .setIfPresent("link", question.link)
      .done();
}

Decoded<WebSearchPeopleAlsoAsk> fromJSON(const Json& json, JsonTag<WebSearchPeopleAlsoAsk>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(question, reader.required<std::string>("question"));
  FOUNDATION_TRY(snippet, reader.optional<std::string>("snippet"));
  FOUNDATION_TRY(title, reader.optional<std::string>("title"));
  FOUNDATION_TRY(link, reader.optional<std::string>("link"));
  return WebSearchPeopleAlsoAsk{std::move(question), std::move(snippet), std::move(title), std::move(link)};
}

Json toJSON(const WebSearchRelatedSearch& search) { return JsonObjectWriter().set("query", search.query).done(); }

Decoded<WebSearchRelatedSearch> fromJSON(const Json& json, JsonTag<WebSearchRelatedSearch>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(query, reader.required<std::string>("query"));
  return WebSearchRelatedSearch{std::move(query)};
}

Json toJSON(const WebSearchResponse& response) {
  return JsonObjectWriter()
      .set("query", response.query)
      .set("results", response.results)
      .set("resultIssues", response.resultIssues)
      .set("invalidResultCount", response.invalidResultCount)
      .set("omittedResultCount", response.omittedResultCount)
      .setIfPresent("answer_box", response.answerBox)
      .setIfPresent("knowledge_graph", response.knowledgeGraph)
      .set("people_also_ask", response.peopleAlsoAsk)
      .set("related_searches", response.relatedSearches)
      .done();
}

Decoded<WebSearchResponse> fromJSON(const Json& json, JsonTag<WebSearchResponse>) {
  FOUNDATION_TRY(reader, JsonObjectReader::of(json));
  FOUNDATION_TRY(query, reader.required<std::string>("query"));
  FOUNDATION_TRY(answerBox, reader.optional<WebSearchAnswerBox>("answer_box"));
  FOUNDATION_TRY(knowledgeGraph, reader.optional<WebSearchKnowledgeGraph>("knowledge_graph"));
  FOUNDATION_TRY(results, reader.required<std::vector<WebSearchResult>>("results"));
  FOUNDATION_TRY(peopleAlsoAsk, reader.required<std::vector<WebSearchPeopleAlsoAsk>>("people_also_ask"));
  FOUNDATION_TRY(relatedSearches, reader.required<std::vector<WebSearchRelatedSearch>>("related_searches"));
  FOUNDATION_TRY(resultIssues, reader.required<std::vector<WebSearchResultIssue>>("resultIssues"));
  FOUNDATION_TRY(invalidResultCount, reader.required<std::int64_t>("invalidResultCount"));
  FOUNDATION_TRY(omittedResultCount, reader.required<std::int64_t>("omittedResultCount"));
  return WebSearchResponse{std::move(query),         std::move(answerBox),     std::move(knowledgeGraph),
                           std::move(results),       std::move(peopleAlsoAsk), std::move(relatedSearches),
                           std::move(resultIssues),  invalidResultCount,       omittedResultCount};
}

}  // namespace wayfern
