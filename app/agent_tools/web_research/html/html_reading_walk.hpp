#pragma once
// The one depth-first walk of a parsed page that makes the reader's content: text lines, table and cell
// markers, links, images, source dates, embedded JSON and notices, within the node and depth limits.
#include <expected>
#include <stop_token>
#include <string_view>

#include <gumbo.h>

#include "app/agent_tools/web_research/records/web_research_failure.hpp"
#include "app/agent_tools/web_research/html/macos_web_research_html_reader.hpp"

namespace wayfern {

inline constexpr std::int64_t kHtmlMaximumVisitedNodes = 250'000;
inline constexpr std::int64_t kHtmlMaximumDepth = 256;

// Fails with `documentTooComplex` past either limit, or `cancelled` at a check (every 256th node).
std::expected<MacOSWebResearchHTMLReader::Content, WebResearchFailure> readHtmlTree(
    const GumboNode& root, std::string_view documentURL, std::string_view endMarker,
    const std::stop_token& cancellation);

}  // namespace wayfern
