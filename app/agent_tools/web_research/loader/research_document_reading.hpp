#pragma once
// A fetched body read into a `WebResearchDocument` by its content type: the image, PDF and HTML readers,
// or the loader's own reading of plain text. CPU-heavy (hashing, parsing): run it on the worker pool.
#include <chrono>
#include <expected>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_document.hpp"
#include "app/agent_tools/web_research/loader/research_fetch.hpp"

namespace wayfern {

inline constexpr std::string_view kHTMLNotice =
    "Static HTML source; JavaScript and CSS are not evaluated. This is not a rendered-browser snapshot. Read time is "
    "not publication time.";
inline constexpr std::string_view kPlainTextNotice = "Source text; read time is not publication time.";
inline constexpr std::string_view kPDFNotice =
    "PDF text extraction is not a layout or table verification. Inspect page images for charts, tables and scanned "
    "pages.";
inline constexpr std::string_view kImageNotice =
    "The attached preview is scaled to at most 1600 pixels and shows the first frame. The source URL identifies the "
    "original image.";

// The body's text split at every line break character (LF, VT, FF, CR, NEL, LS, PS), each one a break
// of its own; `invalidEncoding` when it is not UTF-8.
std::expected<std::vector<WebResearchDocument::Line>, WebResearchFailure> plainTextLines(std::string_view body);

// The PDF reader ends by throwing the task's cancellation when `cancellation` is requested.
std::expected<WebResearchDocument, WebResearchFailure> readResearchDocument(
    std::string requestedURL, FetchedResearchBody fetched, std::chrono::system_clock::time_point fetchedAt,
    const std::stop_token& cancellation);

}  // namespace wayfern
