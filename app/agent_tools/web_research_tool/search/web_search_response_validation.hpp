#pragma once
// The search endpoint's answer made into a `WebSearchResponse`: every candidate checked on its own, the
// rejected ones counted and their first 32 issues kept, at most the requested number of results, the
// rest counted as omitted.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_tools/web_research/records/web_search_failure.hpp"
#include "app/agent_tools/web_research/records/web_search_records.hpp"
#include "app/agent_tools/web_research_tool/search/corvane_search_response.hpp"

namespace wayfern {

inline constexpr std::size_t kSearchResponseBodyLimit = 2'097'152;
inline constexpr std::int64_t kFewestSearchResults = 1;
inline constexpr std::int64_t kMostSearchResults = 10;
inline constexpr std::size_t kRecordedSearchResultIssues = 32;

// The body decoded (`decodeCorvaneSearchResponse`) and validated with `numResults` as the maximum; a
// `numResults` outside 1 to 10 or a body over 2 MiB fails with `responseSchemaMismatch` "responseLimits".
std::expected<WebSearchResponse, WebSearchFailure> decodeSearchResponse(std::string_view body, std::int64_t numResults);

// A blank query fails with `responseSchemaMismatch` "query". Results keep their title and snippet as
// received, with the position of their candidate (1-based).
std::expected<WebSearchResponse, WebSearchFailure> makeWebSearchResponse(CorvaneSearchResponse decoded,
                                                                         std::int64_t maximumResults);

// The link of a result's url: an absolute http or https URL with a host and without a user or password,
// with no white space or line break anywhere; characters a URL cannot hold as they stand (non-ASCII
// ones among them) are percent-encoded outside the host, as the platform's URL parser does. Nothing when
// the text is no such URL.
std::optional<std::string> searchSourceLink(std::string_view url);

}  // namespace wayfern
