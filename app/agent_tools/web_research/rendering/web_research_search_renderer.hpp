#pragma once
// WebResearchSearchRenderer: the answer of a search-family operation (web and image searches, the
// finance, weather and sports lookups). It lists the search's candidates under source references the
// model can open, reads the best-ranked sources when the operation calls for evidence (at most two at
// a time), keeps only sources with declared dates in the recency window and inside the requested
// domains, lists page images for image searches and says what it left out.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>

#include "app/agent_tools/web_research/records/web_search_records.hpp"
#include "app/agent_tools/web_research/documents/macos_web_research_document_service.hpp"
#include "app/agent_tools/web_research/rendering/web_research_operation_outcome.hpp"
#include "app/agent_tools/web_research/request/web_research_run_request.hpp"

namespace wayfern {

class WebResearchSearchRenderer {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  static constexpr std::int64_t kMaximumCandidatesShown = 10;
  static constexpr std::int64_t kBudgetPerCandidate = 900;
  static constexpr std::int64_t kMaximumSourcesReadWithoutRecency = 3;
  static constexpr std::int64_t kMinimumBudgetPerSource = 400;
  static constexpr std::size_t kReadsInFlight = 2;
  static constexpr std::size_t kSnippetCharacters = 400;
  static constexpr std::int64_t kMaximumImagesPerPage = 8;
  static constexpr std::int64_t kBudgetPerImage = 350;
  static constexpr std::int64_t kMatchingLinesPerTerm = 8;

  // `documents` outlives the renderer; `wallClock` is the instant recency windows end at.
  WebResearchSearchRenderer(MacOSWebResearchDocumentService& documents, WallClock wallClock);

  // One text item; fails as a whole (its failure text alone) only when a reference cannot be
  // registered, the lookup's parameters cannot be written or a focus term is refused by the matcher.
  boost::asio::awaitable<WebResearchOperationOutcome> renderSearchResults(WebResearchRunRequest::Kind kind,
                                                                          foundation::JsonObject arguments,
                                                                          WebSearchResponse response,
                                                                          std::int64_t budget,
                                                                          WebResearchEvidenceStore::Scope scope);

 private:
  MacOSWebResearchDocumentService& documents_;
  WallClock wallClock_;
};

}  // namespace wayfern
