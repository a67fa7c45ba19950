#pragma once
// WebResearchOperationRenderer: runs one operation of a web research call and words its answer for
// the model. The document operations (open, click, find, screenshot) go through the document service;
// time reads the wall clock; the search family hands its search result to the search renderer. Every
// failure becomes the operation's failure text: nothing of a partly built answer is returned.
//
// It runs on the run executor's strand; decoding and encoding of images run on the readers' pool.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>

#include "app/agent_tools/web_research/records/web_search_executing.hpp"
#include "app/agent_tools/web_research/rendering/web_research_search_renderer.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class WebResearchOperationRenderer {
 public:
  static constexpr std::int64_t kMaximumFindMatches = 30;
  static constexpr std::size_t kMaximumPatternCharacters = 2048;

  // `documents` and `readers` outlive the renderer.
  WebResearchOperationRenderer(MacOSWebResearchDocumentService& documents, foundation::BlockingExecutor& readers,
                               WebResearchSearchRenderer::WallClock wallClock);

  // `search`: the operation's search result, none when it sent no search. `budget`: the characters the
  // operation may fill, at least 1. The outcome's host is never set here.
  boost::asio::awaitable<WebResearchOperationOutcome> performOperation(WebResearchRunRequest::Kind kind,
                                                                       foundation::JsonObject arguments,
                                                                       std::optional<WebSearchOutcome> search,
                                                                       std::int64_t budget,
                                                                       WebResearchEvidenceStore::Scope scope);

 private:
  using Outcome = WebResearchOperationOutcome;
  using Scope = WebResearchEvidenceStore::Scope;

  boost::asio::awaitable<Outcome> perform(WebResearchRunRequest::Kind kind, const foundation::JsonObject& arguments,
                                          std::optional<WebSearchOutcome> search, std::int64_t budget, Scope scope);
  Outcome time(const foundation::JsonObject& arguments) const;
  boost::asio::awaitable<Outcome> open(const foundation::JsonObject& arguments, std::int64_t budget, Scope scope);
  boost::asio::awaitable<Outcome> click(const foundation::JsonObject& arguments, std::int64_t budget, Scope scope);
  boost::asio::awaitable<Outcome> find(const foundation::JsonObject& arguments, std::int64_t budget, Scope scope);
  boost::asio::awaitable<Outcome> screenshot(const foundation::JsonObject& arguments, Scope scope);
  // The document's lines from `line` within the budget, and for an image its preview as a JPEG data URL.
  boost::asio::awaitable<Outcome> readFrom(MacOSWebResearchDocumentService::OpenedDocument opened, std::int64_t line,
                                           std::int64_t budget);

  MacOSWebResearchDocumentService& documents_;
  foundation::BlockingExecutor& readers_;
  WebResearchSearchRenderer::WallClock wallClock_;
  WebResearchSearchRenderer search_;
};

}  // namespace wayfern
