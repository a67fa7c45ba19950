#include "app/agent_tools/web_research_tool/search/web_search_response_validation.hpp"

#include <boost/url/parse.hpp>

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

bool holdsWhiteSpace(std::string_view text) {
  for (const char32_t scalar : foundation::text::scalars(text)) {
    if (foundation::text::isWhiteSpace(scalar)) return true;
  }
  return false;
}

// Bytes no part of a URL holds literally, percent-encoded as the platform's parser encodes them; "%"
// stays, so escapes already in the text are kept.
std::string withUnsafeBytesEncoded(std::string_view text) {
  constexpr std::string_view kUnsafeASCII = "\"<>\\^`{|}";
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x80 && kUnsafeASCII.find(character) == std::string_view::npos) {
      encoded += character;
      continue;
    }
    encoded += '%';
    encoded += kHexDigits[byte >> 4];
    encoded += kHexDigits[byte & 0x0F];
  }
  return encoded;
}

}  // namespace

std::optional<std::string> searchSourceLink(std::string_view url) {
  if (holdsWhiteSpace(url)) return std::nullopt;
  std::string encoded = withUnsafeBytesEncoded(url);
  const auto parsed = boost::urls::parse_uri(encoded);
  if (!parsed || !parsed->has_authority() || parsed->has_userinfo()) return std::nullopt;
  // The scheme compares without case.
  if (parsed->scheme_id() != boost::urls::scheme::http && parsed->scheme_id() != boost::urls::scheme::https) {
    return std::nullopt;
  }
  const std::string_view host = parsed->encoded_host();
  // A host beyond ASCII would need its international (punycode) form: such a result is refused.
  if (host.empty() || host.find('%') != std::string_view::npos) return std::nullopt;
  return encoded;
}

std::expected<WebSearchResponse, WebSearchFailure> makeWebSearchResponse(CorvaneSearchResponse decoded,
                                                                         std::int64_t maximumResults) {
  if (foundation::text::isBlank(decoded.query)) return std::unexpected(WebSearchFailure::responseSchemaMismatch("query"));
  WebSearchResponse response;
  response.query = std::move(decoded.query);
  const auto reject = [&](WebSearchResultIssue issue) {
    ++response.invalidResultCount;
    if (response.resultIssues.size() < kRecordedSearchResultIssues) response.resultIssues.push_back(std::move(issue));
  };
  for (std::size_t index = 0; index < decoded.results.size(); ++index) {
    auto& candidate = decoded.results[index];
    const auto position = static_cast<std::int64_t>(index);
    if (!candidate.result) {
      reject({position, std::move(candidate.field), std::move(candidate.reason)});
      continue;
    }
    if (foundation::text::isBlank(candidate.result->title)) {
      reject({position, "title", "blankValue"});
      continue;
    }
    auto link = searchSourceLink(candidate.result->url);
    if (!link) {
      reject({position, "url", "invalidSourceURL"});
      continue;
    }
    if (static_cast<std::int64_t>(response.results.size()) >= maximumResults) {
      ++response.omittedResultCount;
      continue;
    }
    response.results.push_back(WebSearchResult{std::move(candidate.result->title), std::move(*link),
                                               std::move(candidate.result->snippet), std::nullopt, position + 1});
  }
  return response;
}

std::expected<WebSearchResponse, WebSearchFailure> decodeSearchResponse(std::string_view body, std::int64_t numResults) {
  if (numResults < kFewestSearchResults || numResults > kMostSearchResults || body.size() > kSearchResponseBodyLimit) {
    return std::unexpected(WebSearchFailure::responseSchemaMismatch("responseLimits"));
  }
  auto decoded = decodeCorvaneSearchResponse(body);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return makeWebSearchResponse(std::move(*decoded), numResults);
}

}  // namespace wayfern
