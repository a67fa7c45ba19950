#pragma once
// The search endpoint's answer as sent: the query and the list of result candidates, each decoded on its
// own so that a malformed element becomes a candidate that names its failure instead of failing the
// whole answer. The body is scanned strictly (depth 64, 100,000 values, nothing after the value but
// white space) before anything is built from it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/web_research/records/web_search_failure.hpp"

namespace wayfern {

inline constexpr std::int64_t kSearchResponseScanDepth = 64;
inline constexpr std::int64_t kSearchResponseScanNodes = 100'000;

struct CorvaneSearchResult {
  std::string title;
  std::string url;
  std::optional<std::string> snippet;
  friend bool operator==(const CorvaneSearchResult&, const CorvaneSearchResult&) = default;
};

// A result, or no result with the failure's field path ("response.results.[2].title") and reason.
struct CorvaneSearchCandidate {
  std::optional<CorvaneSearchResult> result;
  std::string field;
  std::string reason;
  friend bool operator==(const CorvaneSearchCandidate&, const CorvaneSearchCandidate&) = default;
};

struct CorvaneSearchResponse {
  std::string query;
  std::vector<CorvaneSearchCandidate> results;  // a null "results" gives none
  friend bool operator==(const CorvaneSearchResponse&, const CorvaneSearchResponse&) = default;
};

// Fails with `responseDecodingFailed`: field "response" and reason "duplicateKey" or
// "invalidOrExcessiveJSON" for a body that does not scan, else the field path and reason of the first
// member that does not decode ("typeMismatch", "nullValue", "missingField", or "invalidData" for an
// "error" that is not null or a "success" that is false).
std::expected<CorvaneSearchResponse, WebSearchFailure> decodeCorvaneSearchResponse(std::string_view body);

}  // namespace wayfern
