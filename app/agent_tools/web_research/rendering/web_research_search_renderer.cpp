#include "app/agent_tools/web_research/rendering/web_research_search_renderer.hpp"

#include <boost/system/system_error.hpp>
#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <expected>
#include <iterator>
#include <optional>
#include <vector>

#include "app/agent_tools/web_research/rendering/bounded_concurrent_runs.hpp"
#include "app/agent_tools/web_research/rendering/web_research_document_text.hpp"
#include "app/agent_tools/web_research/rendering/web_research_failure_text.hpp"
#include "app/agent_tools/web_research/rendering/web_research_search_evidence.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Kind = WebResearchRunRequest::Kind;
using Reading = MacOSWebResearchDocumentService::Reading;
using SourceRead = std::expected<Reading, WebResearchFailure>;
using Renderer = WebResearchSearchRenderer;

bool isLookup(Kind kind) { return kind == Kind::finance || kind == Kind::weather || kind == Kind::sports; }

std::optional<std::int64_t> recencyDays(const foundation::JsonObject& arguments) {
  const auto* member = findMember(arguments, "recency");
  const auto* days = member ? member->ifInteger() : nullptr;
  return days ? std::optional(*days) : std::nullopt;
}

// One read of a candidate's source: the document behind its source reference and its first lines.
// An error that is not the tool's own (a failed transfer machinery) counts as a transport failure.
boost::asio::awaitable<SourceRead> readSource(MacOSWebResearchDocumentService& documents, std::string reference,
                                              WebResearchEvidenceStore::Scope scope, std::int64_t budget) {
  try {
    auto opening = documents.openDocument(std::move(reference), std::move(scope));
    auto opened = co_await std::move(opening);
    if (!opened) co_return std::unexpected(opened.error());
    auto excerpt = opened->document.excerpt(0, budget);
    if (!excerpt) co_return std::unexpected(excerpt.error());
    co_return Reading{std::move(opened->reference), std::move(opened->document), std::move(*excerpt)};
  } catch (const boost::system::system_error& error) {
    co_return std::unexpected(WebResearchFailure::transport(error.code().value()));
  }
}

void appendSearchAccount(std::string& text, const WebSearchResponse& response) {
  const auto out = std::back_inserter(text);
  fmt::format_to(out, "Search query: {}\n", response.query);
  if (response.invalidResultCount >= 1) {
    fmt::format_to(out, "Partial search response: {} invalid candidates; valid candidates are retained.\n",
                   response.invalidResultCount);
    for (const auto& issue : response.resultIssues) {
      fmt::format_to(out, "Candidate {}: {}; {}.\n", issue.index, issue.field, issue.reason);
    }
    if (static_cast<std::int64_t>(response.resultIssues.size()) < response.invalidResultCount) {
      text += "Additional candidate diagnostics omitted.\n";
    }
  }
  if (response.omittedResultCount >= 1) {
    fmt::format_to(out, "{} additional valid candidates omitted by the requested result limit.\n",
                   response.omittedResultCount);
  }
}

// What one candidate's block counted.
struct CandidateCounts {
  std::int64_t headers = 0;
  std::int64_t excludedByRecency = 0;
  std::int64_t successfulReads = 0;
  std::int64_t imagesListed = 0;
};

}  // namespace

WebResearchSearchRenderer::WebResearchSearchRenderer(MacOSWebResearchDocumentService& documents, WallClock wallClock)
    : documents_(documents), wallClock_(std::move(wallClock)) {}

boost::asio::awaitable<WebResearchOperationOutcome> WebResearchSearchRenderer::renderSearchResults(
    Kind kind, foundation::JsonObject arguments, WebSearchResponse response, std::int64_t budget,
    WebResearchEvidenceStore::Scope scope) {
  const auto domains = requestedDomains(arguments);
  std::vector<const WebSearchResult*> candidates;
  for (const auto& result : response.results) {
    if (boost::urls::parse_uri(result.link) && isWithinRequestedDomains(result.link, domains)) {
      candidates.push_back(&result);
    }
  }

  std::string text;
  const auto out = std::back_inserter(text);
  appendSearchAccount(text, response);
  if (isLookup(kind)) {
    const auto parameters = foundation::writeJson(foundation::Json(arguments));
    if (!parameters) co_return WebResearchOperationOutcome::failure(std::string(kWebResearchExecutionFailedText));
    fmt::format_to(out,
                   "Source-based {} lookup, not a normalized data feed. Requested parameters: {}\nRead source evidence "
                   "below; quoted prices, forecasts and standings require verification of time, entity and units.\n",
                   webResearchKindRawValue(kind), *parameters);
  }

  const auto candidateCount = static_cast<std::int64_t>(candidates.size());
  const std::int64_t showable = std::min(kMaximumCandidatesShown, std::max<std::int64_t>(1, budget / kBudgetPerCandidate));
  const std::int64_t shown = std::min(showable, candidateCount);
  if (showable < candidateCount) {
    fmt::format_to(out,
                   "Showing {} of {} returned candidates for this response length; the output budget is shared across "
                   "this batch. Use fewer operations per call to show more candidates.\n",
                   showable, candidateCount);
  }

  std::vector<std::string> sourceReferences;
  for (std::int64_t index = 0; index < shown; ++index) {
    auto registering = documents_.registerSourceReference(candidates[index]->link, scope);
    auto reference = co_await std::move(registering);
    if (!reference) co_return WebResearchOperationOutcome::failure(failureText(reference.error()));
    sourceReferences.push_back(std::move(*reference));
  }

  const auto recency = recencyDays(arguments);
  const bool readsSources = isLookup(kind) || kind == Kind::images || recency;
  const std::int64_t read =
      !readsSources ? 0 : (recency ? shown : std::min(kMaximumSourcesReadWithoutRecency, shown));
  const std::int64_t budgetPerSource = std::max(kMinimumBudgetPerSource, budget / std::max<std::int64_t>(1, read));
  std::vector<std::optional<SourceRead>> reads(static_cast<std::size_t>(read));
  const auto readOne = [&](std::size_t index) -> boost::asio::awaitable<void> {
    auto reading = readSource(documents_, sourceReferences[index], scope, budgetPerSource);
    reads[index] = co_await std::move(reading);
  };
  auto readsRunning = runBounded(reads.size(), kReadsInFlight, readOne);
  co_await std::move(readsRunning);

  const auto now = wallClock_();
  const auto focusTerms = lookupFocusTerms(kind, arguments);
  const std::int64_t imagesPerPage = std::min(
      kMaximumImagesPerPage, std::max<std::int64_t>(1, (budget / std::max<std::int64_t>(1, read)) / kBudgetPerImage));
  CandidateCounts counts;
  for (std::int64_t index = 0; index < shown; ++index) {
    const auto& candidate = *candidates[index];
    const SourceRead* source = index < read ? &*reads[index] : nullptr;
    const Reading* reading = source && source->has_value() ? &**source : nullptr;
    if (recency) {
      const auto basis = reading ? recencyBasis(reading->document, *recency, now) : std::nullopt;
      if (!basis) {
        ++counts.excludedByRecency;
        continue;
      }
      fmt::format_to(out, "Verified recency basis: {}\n", *basis);
    }
    if (reading && !isWithinRequestedDomains(reading->document.fields().finalURL, domains)) {
      text += "A candidate redirected outside requested domains and was excluded.\n";
      continue;
    }
    fmt::format_to(out, "\n[{}] {}\n{}\n", sourceReferences[index], candidate.title, candidate.link);
    if (candidate.snippet) {
      fmt::format_to(out, "Search snippet excerpt (not verified source text): {}\n",
                     foundation::text::prefixOfGraphemes(*candidate.snippet, kSnippetCharacters));
    }
    ++counts.headers;
    if (!source) continue;
    if (!reading) {
      fmt::format_to(out, "Source read failed: {}. Use another explicit source or browser reading if needed.\n",
                     webResearchFailureCaseText(source->error()));
      continue;
    }
    const auto& fields = reading->document.fields();
    if (kind == Kind::images) {
      fmt::format_to(out, "Source page [{}]: {}\n", reading->reference, fields.finalURL);
      const auto listed = std::min<std::size_t>(fields.images.size(), static_cast<std::size_t>(imagesPerPage));
      for (std::size_t image = 0; image < listed; ++image) {
        auto registering = documents_.registerSourceReference(fields.images[image].url, scope);
        auto reference = co_await std::move(registering);
        if (!reference) co_return WebResearchOperationOutcome::failure(failureText(reference.error()));
        fmt::format_to(out, "Image [{}]: {}\nSource label (not a visual verification): {}\n", *reference,
                       fields.images[image].url, fields.images[image].alt);
        ++counts.imagesListed;
      }
      continue;
    }
    ++counts.successfulReads;
    fmt::format_to(out, "{}{}\nTotal lines: {}; next line: {}.\n", documentHeader(reading->reference, reading->document),
                   numberedLines(reading->excerpt.lines), reading->excerpt.totalLines,
                   reading->excerpt.nextLine ? std::to_string(*reading->excerpt.nextLine) : std::string("end"));
    for (const auto& term : focusTerms) {
      const auto matches = reading->document.matches(term, kMatchingLinesPerTerm);
      if (!matches) co_return WebResearchOperationOutcome::failure(failureText(matches.error()));
      if (!matches->matchingLines.empty()) {
        fmt::format_to(out, "Source locations matching {}: {}.\n", term, fmt::join(matches->matchingLines, ", "));
      }
    }
  }

  if (recency) {
    fmt::format_to(out,
                   "\n{} sources satisfy declared date evidence; {} candidates excluded because their date was "
                   "unavailable, unreadable, or outside range. This does not prove no relevant facts exist.\n",
                   counts.headers, counts.excludedByRecency);
  }
  if (readsSources && read < shown) {
    fmt::format_to(out, "\nRead {} of {} ranked sources; open the remaining references explicitly for more evidence.\n",
                   read, shown);
  }
  if (kind == Kind::images) {
    fmt::format_to(out,
                   "\n{} image candidates discovered from source pages. Open an image reference to inspect its pixels; "
                   "page labels and images may include unrelated assets.\n",
                   counts.imagesListed);
  }
  if (shown == 0 && response.invalidResultCount == 0) {
    text += "No matching source candidates returned. This is not evidence that the requested fact does not exist.\n";
  }

  bool success = true;
  bool partial = false;
  if (response.invalidResultCount >= 1) {
    success = false;
    partial = counts.headers >= 1;
  } else if (kind == Kind::images) {
    success = counts.imagesListed >= 1;
  } else if (isLookup(kind)) {
    success = counts.successfulReads >= 1;
  } else if (recency) {
    success = counts.headers >= 1;
  }
  const auto outcome = WebResearchOperationOutcome::answered(
      {WebResearchContentItem::text(std::move(text))}, success, partial);
  co_return outcome;
}

}  // namespace wayfern
