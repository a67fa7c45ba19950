#include "app/agent_tools/web_research_tool/search/corvane_search_response.hpp"

#include <variant>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/json/json_white_space.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kLongestFieldPath = 8;

// A step of the path to a member that failed to decode: a member name or an array index.
using SearchCodingKey = std::variant<std::string_view, std::size_t>;

struct SearchDecodingError {
  std::vector<SearchCodingKey> path;
  std::string_view reason;
};

template <typename T>
using SearchDecoded = std::expected<T, SearchDecodingError>;

// "response" and the path's first eight steps: known member names as themselves, indexes as "[n]",
// other names as "field".
std::string searchDecodingFieldPath(const std::vector<SearchCodingKey>& path) {
  std::string field = "response";
  for (std::size_t step = 0; step < path.size() && step < kLongestFieldPath; ++step) {
    field += '.';
    if (const auto* index = std::get_if<std::size_t>(&path[step])) {
      field += "[" + std::to_string(*index) + "]";
      continue;
    }
    const std::string_view name = std::get<std::string_view>(path[step]);
    const bool known = name == "query" || name == "results" || name == "title" || name == "url" ||
                       name == "snippet" || name == "error" || name == "success";
    field += known ? name : std::string_view("field");
  }
  return field;
}

SearchDecodingError decodingErrorAt(std::vector<SearchCodingKey> path, std::string_view reason) {
  return {std::move(path), reason};
}

std::vector<SearchCodingKey> pathTo(std::vector<SearchCodingKey> path, SearchCodingKey key) {
  path.push_back(key);
  return path;
}

SearchDecoded<const foundation::JsonObject*> objectAt(const foundation::Json& value, const std::vector<SearchCodingKey>& path) {
  if (value.isNull()) return std::unexpected(decodingErrorAt(path, "nullValue"));
  const auto* object = value.ifObject();
  if (!object) return std::unexpected(decodingErrorAt(path, "typeMismatch"));
  return object;
}

const foundation::Json* memberOf(const foundation::JsonObject& object, std::string_view name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &found->second;
}

// A required text member: missing, null and non-text members fail.
SearchDecoded<std::string> requiredText(const foundation::JsonObject& object, std::string_view name,
                                        const std::vector<SearchCodingKey>& path) {
  const auto* member = memberOf(object, name);
  if (!member) return std::unexpected(decodingErrorAt(pathTo(path, name), "missingField"));
  if (member->isNull()) return std::unexpected(decodingErrorAt(pathTo(path, name), "nullValue"));
  const auto* text = member->ifString();
  if (!text) return std::unexpected(decodingErrorAt(pathTo(path, name), "typeMismatch"));
  return *text;
}

SearchDecoded<CorvaneSearchResult> decodeResult(const foundation::Json& value, const std::vector<SearchCodingKey>& path) {
  auto object = objectAt(value, path);
  if (!object) return std::unexpected(std::move(object.error()));
  auto title = requiredText(**object, "title", path);
  if (!title) return std::unexpected(std::move(title.error()));
  auto url = requiredText(**object, "url", path);
  if (!url) return std::unexpected(std::move(url.error()));
  std::optional<std::string> snippet;
  if (const auto* member = memberOf(**object, "snippet"); member && !member->isNull()) {
    const auto* text = member->ifString();
    if (!text) return std::unexpected(decodingErrorAt(pathTo(path, "snippet"), "typeMismatch"));
    snippet = *text;
  }
  return CorvaneSearchResult{std::move(*title), std::move(*url), std::move(snippet)};
}

CorvaneSearchCandidate decodeCandidate(const foundation::Json& value, std::size_t index) {
  auto result = decodeResult(value, {std::string_view("results"), index});
  if (!result) return {std::nullopt, searchDecodingFieldPath(result.error().path), std::string(result.error().reason)};
  return {std::move(*result), {}, {}};
}

SearchDecoded<CorvaneSearchResponse> decodeEnvelope(const foundation::Json& value) {
  auto object = objectAt(value, {});
  if (!object) return std::unexpected(std::move(object.error()));
  if (const auto* error = memberOf(**object, "error"); error && !error->isNull()) {
    // "Conflicting error envelope"
    return std::unexpected(decodingErrorAt({std::string_view("error")}, "invalidData"));
  }
  if (const auto* success = memberOf(**object, "success"); success && !success->isNull()) {
    const auto* flag = success->ifBool();
    if (!flag) return std::unexpected(decodingErrorAt({std::string_view("success")}, "typeMismatch"));
    // "Unsuccessful envelope"
    if (!*flag) return std::unexpected(decodingErrorAt({std::string_view("success")}, "invalidData"));
  }
  auto query = requiredText(**object, "query", {});
  if (!query) return std::unexpected(std::move(query.error()));
  const auto* results = memberOf(**object, "results");
  if (!results) return std::unexpected(decodingErrorAt({std::string_view("results")}, "missingField"));
  CorvaneSearchResponse response{std::move(*query), {}};
  if (results->isNull()) return response;
  const auto* elements = results->ifArray();
  if (!elements) return std::unexpected(decodingErrorAt({std::string_view("results")}, "typeMismatch"));
  response.results.reserve(elements->size());
  for (std::size_t index = 0; index < elements->size(); ++index) {
    response.results.push_back(decodeCandidate((*elements)[index], index));
  }
  return response;
}

std::expected<foundation::Json, WebSearchFailure> scannedSearchBody(std::string_view body) {
  const auto unreadable = [](std::string_view reason) {
    return std::unexpected(WebSearchFailure::responseDecodingFailed("response", std::string(reason)));
  };
  const std::size_t start = foundation::skipJsonWhiteSpace(body, 0);
  const auto end = VadedJSONLCodec::scanStrictJSONValue(body, start, {kSearchResponseScanDepth, kSearchResponseScanNodes});
  if (!end) {
    if (end.error().kind() == VadedProtocolFailure::Case::duplicateObjectKey) return unreadable("duplicateKey");
    return unreadable("invalidOrExcessiveJSON");
  }
  if (foundation::skipJsonWhiteSpace(body, *end) != body.size()) return unreadable("invalidOrExcessiveJSON");
  foundation::JsonReadOptions options;
  options.maximumDepth = static_cast<std::size_t>(kSearchResponseScanDepth);
  auto json = foundation::readJson(body.substr(start, *end - start), options);
  if (!json) return unreadable("invalidOrExcessiveJSON");
  return std::move(*json);
}

}  // namespace

std::expected<CorvaneSearchResponse, WebSearchFailure> decodeCorvaneSearchResponse(std::string_view body) {
  auto json = scannedSearchBody(body);
  if (!json) return std::unexpected(std::move(json.error()));
  auto response = decodeEnvelope(*json);
  if (!response) {
    return std::unexpected(WebSearchFailure::responseDecodingFailed(searchDecodingFieldPath(response.error().path),
                                                                    std::string(response.error().reason)));
  }
  return std::move(*response);
}

}  // namespace wayfern
