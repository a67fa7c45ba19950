#pragma once
// The HTTP part of a link download: the request and each redirect it answers with, one transfer at a
// time, every redirect target checked as an external address before it is followed; the body of the
// final 2xx answer written straight into the given file (never held in memory).
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_link_download_failure.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "platform/http/http_transfer_request.hpp"

namespace platform::http {
class HttpTransferThread;
}

namespace wayfern {

struct LinkDownloadResponse {
  std::string url;  // the address the body came from
  std::optional<std::string> contentDisposition;
};

// Redirects followed at most; one more is the library's "too many redirects".
inline constexpr int kLinkDownloadRedirectLimit = 20;
// A transfer that receives nothing for this long ends as timed out.
inline constexpr std::chrono::seconds kLinkDownloadIdleLimit{60};

// `file` receives the body; it is written and flushed on the transfer thread, which the call keeps.
boost::asio::awaitable<std::expected<LinkDownloadResponse, ConversationLinkDownloadFailure>> transferLinkDownload(
    std::shared_ptr<platform::http::HttpTransferThread> transfers, platform::http::HttpClientProfile profile,
    std::string url, std::shared_ptr<foundation::UniqueDescriptor> file, foundation::Clock& clock);

}  // namespace wayfern
