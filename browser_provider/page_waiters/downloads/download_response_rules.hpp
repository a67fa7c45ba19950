#pragma once
// How a download waiter reads a response the browser paused: its headers, whether it is a download, and
// where a redirect leads. Everything read here comes from the page's server; a refusal is the evidence
// text the waiter reports.
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::size_t kResponseHeaderMaximumCount = 4'096;
inline constexpr std::size_t kResponseHeaderNameMaximumBytes = 1'024;
inline constexpr std::size_t kResponseHeaderValueMaximumBytes = 32'768;
// Redirects a download response may follow; the next one fails the wait.
inline constexpr std::size_t kDownloadRedirectMaximumHops = 20;

// The document a frame object ({"id", "loaderId", "url"}) names: the ids bounded texts of 8,192 bytes,
// the URL a frame URL. None for anything else, a null `frame` included.
std::optional<BrowserPageMainFrame> mainFrameDocument(const foundation::Json* frame);

// Header values keyed by the lower-case name; of headers named alike the first value is kept.
using ResponseHeaderMap = std::map<std::string, std::string, std::less<>>;

// The "responseHeaders" array of a paused response ([{"name", "value"}...]). Refused with
// "response-header-count-exceeded", "response-header-invalid" or "response-location-header-ambiguous".
std::expected<ResponseHeaderMap, std::string_view> parseResponseHeaders(const foundation::JsonArray& headers);

struct DownloadResponseClassification {
  // The browser would save this response rather than show it.
  bool isDownload = false;
  // A download the browser would show in place (an image, a video, a sound, a PDF) unless told to save it.
  bool needsForcedAttachment = false;
};
DownloadResponseClassification classifyDownloadResponse(const ResponseHeaderMap& headers);

// The redirect target of `location` for a response to `requestURL`: resolved against it, without its
// fragment. None when the location has control or format characters or does not resolve.
std::optional<std::string> resolveRedirectTarget(std::string_view requestURL, std::string_view location);

}  // namespace browser_provider
