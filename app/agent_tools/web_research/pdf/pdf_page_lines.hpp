#pragma once
// The lines one PDF page contributes to a research document: its marker, its text split at every
// newline character (or the no-text line), and one line per web link of the page.
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_document.hpp"

namespace wayfern {

// Appends page `pageIndex`'s marker and its text lines; answers false (after the no-text line) when the
// text is blank.
bool appendPDFPageTextLines(std::vector<WebResearchDocument::Line>& lines, std::int64_t pageIndex,
                            std::string_view text);

// The line naming link `link` of its page.
WebResearchDocument::Line pdfLinkLine(const WebResearchDocument::Link& link, std::int64_t pageIndex);

// The label every link of page `pageIndex` (0-based) carries.
std::string pdfLinkLabel(std::int64_t pageIndex);

// Whether a link annotation's URL is one the research tool shows: scheme http or https (any case), an
// authority (an empty host passes), no user name and no password.
bool isShownPDFLinkURL(std::string_view url);

}  // namespace wayfern
