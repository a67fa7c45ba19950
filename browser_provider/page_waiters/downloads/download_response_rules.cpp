#include "browser_provider/page_waiters/downloads/download_response_rules.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "browser_provider/values/web_url/web_value_rules.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kHeaderInvalid = "response-header-invalid";

std::string normalizedHeaderText(std::string_view value) {
  return foundation::text::lowercased(foundation::text::trimmedWhiteSpace(value));
}

// The first non-empty piece between semicolons, trimmed and in lower case; none when every piece is empty.
std::optional<std::string> mediaTypeOf(std::string_view contentType) {
  std::size_t start = 0;
  while (start <= contentType.size()) {
    const std::size_t end = std::min(contentType.find(';', start), contentType.size());
    if (end > start) return normalizedHeaderText(contentType.substr(start, end - start));
    start = end + 1;
  }
  return std::nullopt;
}

bool isPageMediaType(std::string_view type) { return type == "text/html" || type == "application/xhtml+xml"; }

bool isShownInPlace(std::string_view type) {
  return type.starts_with("image/") || type.starts_with("video/") || type.starts_with("audio/") ||
         type == "application/pdf";
}

}  // namespace

std::optional<BrowserPageMainFrame> mainFrameDocument(const foundation::Json* frame) {
  const foundation::JsonObject* object = frame != nullptr ? frame->ifObject() : nullptr;
  if (object == nullptr) return std::nullopt;
  const std::string* id = boundedText(foundation::findMember(*object, "id"), kDevToolsIdentifierMaximumBytes);
  const std::string* loader = boundedText(foundation::findMember(*object, "loaderId"), kDevToolsIdentifierMaximumBytes);
  const std::string* url = frameURLText(foundation::findMember(*object, "url"));
  if (id == nullptr || loader == nullptr || url == nullptr) return std::nullopt;
  return BrowserPageMainFrame{*id, *loader, *url};
}

std::expected<ResponseHeaderMap, std::string_view> parseResponseHeaders(const foundation::JsonArray& headers) {
  if (headers.size() > kResponseHeaderMaximumCount) return std::unexpected("response-header-count-exceeded");
  ResponseHeaderMap map;
  for (const foundation::Json& entry : headers) {
    const foundation::JsonObject* object = entry.ifObject();
    if (object == nullptr) return std::unexpected(kHeaderInvalid);
    const std::string* name = boundedText(foundation::findMember(*object, "name"), kResponseHeaderNameMaximumBytes);
    const std::string* value = boundedText(foundation::findMember(*object, "value"), kResponseHeaderValueMaximumBytes);
    if (name == nullptr || value == nullptr) return std::unexpected(kHeaderInvalid);
    std::string key = foundation::text::lowercased(*name);
    if (key == "location" && map.contains(key)) return std::unexpected("response-location-header-ambiguous");
    map.try_emplace(std::move(key), *value);
  }
  return map;
}

DownloadResponseClassification classifyDownloadResponse(const ResponseHeaderMap& headers) {
  const auto disposition = headers.find("content-disposition");
  const bool attachment =
      disposition != headers.end() && normalizedHeaderText(disposition->second).starts_with("attachment");
  const auto contentType = headers.find("content-type");
  const std::optional<std::string> mediaType =
      contentType != headers.end() ? mediaTypeOf(contentType->second) : std::nullopt;
  if (!mediaType) return {attachment, false};
  if (isPageMediaType(*mediaType)) return {attachment, false};
  return {true, !attachment && isShownInPlace(*mediaType)};
}

std::optional<std::string> resolveRedirectTarget(std::string_view requestURL, std::string_view location) {
  if (foundation::text::containsControlOrFormat(location)) return std::nullopt;
  const auto base = boost::urls::parse_uri(requestURL);
  const auto reference = boost::urls::parse_uri_reference(location);
  if (!base || !reference) return std::nullopt;
  // The target starts as the base and takes the reference in, which also removes dot segments.
  boost::urls::url target(*base);
  if (!target.resolve(*reference)) return std::nullopt;
  return std::string(target.remove_fragment().buffer());
}

}  // namespace browser_provider
