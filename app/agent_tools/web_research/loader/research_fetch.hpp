#pragma once
// The transfer of a document load: one GET of the URL and of each redirect target the redirect rule
// accepts, until a final answer whose body arrived within the limit.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_failure.hpp"
#include "app/agent_tools/web_research/loader/macos_web_research_document_loader.hpp"
#include "platform/http/http_multi.hpp"

namespace wayfern {

struct FetchedResearchBody {
  std::string finalURL;
  std::vector<std::pair<std::string, std::string>> headers;  // of the final answer, in order
  std::string body;                                          // decoded

  // The first value of a header, names compared without case.
  std::optional<std::string_view> header(std::string_view name) const;
};

// The "Accept" and "User-Agent" of every request; no other header is set.
inline constexpr std::string_view kResearchAccept = "text/html,application/xhtml+xml,application/pdf,text/plain,image/*";
inline constexpr std::string_view kResearchUserAgent = "CorvaneTalvo/1.0 (public document reader)";
// The URL-loading code of a load that met more redirects than it follows.
inline constexpr std::int64_t kTooManyRedirectsCode = -1007;

// Cancelling the awaiting coroutine ends the transfer and answers `cancelled`.
boost::asio::awaitable<std::expected<FetchedResearchBody, WebResearchFailure>> fetchResearchBody(
    platform::http::HttpMulti& multi, std::string url, const WebResearchLoaderOptions& options);

}  // namespace wayfern
