#pragma once
// The rules the page waiters apply to what a page or the browser reports: texts of bounded size, the web
// URLs a download or navigation may have, the URLs of frames and the ids of downloads. Every value they
// read came from page content and is trusted in nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::size_t kWebURLMaximumBytes = 32'768;
// The DevTools ids a page reports (frame, loader and request ids) are bounded texts of this limit.
inline constexpr std::size_t kDevToolsIdentifierMaximumBytes = 8'192;
inline constexpr std::int64_t kDownloadIdentityMaximum = 2'147'483'647;
// The frame tree reader's limit of a frame's URL.
inline constexpr std::size_t kFrameURLMaximumBytes = 262'144;

// At most `maximumBytes` bytes of UTF-8 and no NUL; the empty text passes.
bool isBoundedText(std::string_view text, std::size_t maximumBytes);
// The text of `value` when it is a JSON string that is a bounded text; nullptr otherwise (a null
// `value` included, so a missing member reads the same way).
const std::string* boundedText(const foundation::Json* value, std::size_t maximumBytes);

// Not empty, at most kWebURLMaximumBytes, no character of general category Cc or Cf, an absolute URL
// whose scheme is http or https in any letter case and whose host is present and not empty.
bool isWebURL(std::string_view text);
// At most kFrameURLMaximumBytes; a frame may show any URL, about:blank and data URLs included.
bool isFrameURL(std::string_view text);
// The text of `value` when it is a JSON string that is a frame URL.
const std::string* frameURLText(const foundation::Json* value);

// An integer from 1 to kDownloadIdentityMaximum (an unsigned one in range reads the same).
std::optional<std::int64_t> downloadIdentity(const foundation::Json& value);

// A "tabs.get" answer naming exactly `tabID`, in a window whose id is from 1 to 2^31-1.
bool isTabIdentity(const foundation::Json& result, std::int64_t tabID);

}  // namespace browser_provider
