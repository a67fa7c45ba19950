#pragma once
// The file name a download's answer suggests: the "filename*" (RFC 5987, UTF-8) or "filename" of its
// Content-Disposition, else the last segment of the address it came from, percent-decoded; empty when
// neither names one. Not yet safe for a file system (the destination policy makes it so).
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

std::string linkDownloadResponseName(std::optional<std::string_view> contentDisposition, std::string_view responseURL);

}  // namespace wayfern
