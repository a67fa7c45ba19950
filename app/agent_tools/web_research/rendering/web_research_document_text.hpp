#pragma once
// The texts every document operation shares: the header that says what was read, from where and when,
// and the numbered lines the model cites and continues from.
#include <cstdint>
#include <string>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_document.hpp"
#include "app/agent_tools/web_research/documents/macos_web_research_document_service.hpp"

namespace wayfern {

// Starts with a line break: "\n[reference] title\nSource: final URL\n", the requested URL when it
// differs, "Evidence: kind; read at: instant", the HTTP dates and age, the declared source dates and
// the document's notices, one per line.
std::string documentHeader(const std::string& reference, const WebResearchDocument& document);

// "L<number>[ P<page>]: text" per line, joined by line breaks, none after the last.
std::string numberedLines(const std::vector<WebResearchExcerpt::NumberedLine>& lines);

// The text of a reading: header, excerpt lines, the total and where to continue ("end" at the end).
std::string readingText(const MacOSWebResearchDocumentService::Reading& reading);

// The text of a finding within `budget` characters of context: where the matches are, as many leading
// context lines as fit (24 characters of overhead each), how many were left out and what was searched.
std::string renderFinding(const MacOSWebResearchDocumentService::Finding& finding, std::int64_t budget);

}  // namespace wayfern
