#pragma once
// How a download waiter reads the browser's download items: the URLs a download may have and the item
// object itself. A refusal is the evidence text the waiter reports.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/page_events/download/browser_download_item.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

// The longest URL a download event may carry, data URLs of inline media included.
inline constexpr std::size_t kDownloadURLMaximumBytes = 917'504;

// A web URL; or the data URL of an inline media download bound by its id (`downloadID` set and
// `expectedDownloadURL` equal to the text).
bool isAcceptableDownloadURL(std::string_view url, const std::optional<std::int64_t>& downloadID,
                             const std::optional<std::string>& expectedDownloadURL);

// A data URL an inline media download may be bound to.
bool isInlineMediaDownloadURL(std::string_view url);

// A download item object; its URLs are read with `acceptableURL`. Refused with
// "downloads.DownloadItem-invalid", "downloads.DownloadItem-finalUrl-invalid" or
// "downloads.DownloadItem-mime-invalid".
std::expected<BrowserDownloadItem, std::string_view> decodeDownloadItem(
    const foundation::Json& value, const std::function<bool(std::string_view)>& acceptableURL);

}  // namespace browser_provider
