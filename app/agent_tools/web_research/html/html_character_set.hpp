#pragma once
// The text of a fetched HTML body: the character set is taken from a byte order mark, else from the
// response, else from the page's own meta declarations within its first 4,096 bytes, else UTF-8.
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/agent_tools/web_research/records/web_research_failure.hpp"

namespace wayfern {

// The body as UTF-8, without its byte order mark. Fails with `invalidEncoding` when the chosen name is
// not a character set known under its IANA or MIME name, or the bytes do not decode in it.
std::expected<std::string, WebResearchFailure> decodeHtmlText(std::string_view body,
                                                              std::optional<std::string_view> declaredEncoding,
                                                              const std::stop_token& cancellation);

}  // namespace wayfern
