#pragma once
// The judgements a search answer rests on: whether a source lies within the domains the model asked
// for, whether its declared dates fall in the recency window, and which terms a lookup looks for in
// the sources it reads.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_document.hpp"
#include "foundation/json/json.hpp"
#include "app/agent_tools/web_research/request/web_research_run_request.hpp"

namespace wayfern {

// The host of an absolute URL as written in its authority (without the brackets of an IP literal);
// none when the text is no absolute URL or has no host.
std::optional<std::string> webResearchURLHost(std::string_view url);

// The text elements of the "domains" argument; none when it is absent or no array.
std::optional<std::vector<std::string>> requestedDomains(const foundation::JsonObject& arguments);

// True without a restriction (none, or an empty list); otherwise when the URL's host, ignoring case, is
// one of the domains' hosts or lies below one.
bool isWithinRequestedDomains(std::string_view url, const std::optional<std::vector<std::string>>& domains);

// "field: value" of the first declared date (the source's own declarations, then HTTP Last-Modified)
// that reads as an instant from `days` days before `now` to five minutes after it; none when no date
// does. The HTTP Date and Age never count: they say when the copy was served, not written.
std::optional<std::string> recencyBasis(const WebResearchDocument& document, std::int64_t days,
                                        std::chrono::system_clock::time_point now);

// What a lookup looks for in each source it reads, in order; nothing for the other kinds.
std::vector<std::string> lookupFocusTerms(WebResearchRunRequest::Kind kind, const foundation::JsonObject& arguments);

}  // namespace wayfern
