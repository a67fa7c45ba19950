#include "app/agent_tools/web_research/rendering/web_research_document_text.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::int64_t kContextLineOverhead = 24;

void appendMetadata(std::string& text, std::string_view label, const std::optional<std::string>& value) {
  if (value) fmt::format_to(std::back_inserter(text), "{}: {}\n", label, *value);
}

std::string nextLineText(const std::optional<std::int64_t>& nextLine) {
  return nextLine ? std::to_string(*nextLine) : std::string("end");
}

}  // namespace

std::string documentHeader(const std::string& reference, const WebResearchDocument& document) {
  const auto& fields = document.fields();
  std::string text = fmt::format("\n[{}] {}\nSource: {}\n", reference, fields.title, fields.finalURL);
  if (fields.requestedURL != fields.finalURL) fmt::format_to(std::back_inserter(text), "Requested URL: {}\n", fields.requestedURL);
  fmt::format_to(std::back_inserter(text), "Evidence: {}; read at: {:%Y-%m-%dT%H:%M:%S}Z\n",
                 foundation::caseName(fields.kind), std::chrono::floor<std::chrono::seconds>(fields.fetchedAt));
  appendMetadata(text, "HTTP Date", fields.httpMetadata.responseDate);
  appendMetadata(text, "HTTP Last-Modified", fields.httpMetadata.lastModified);
  appendMetadata(text, "HTTP Age", fields.httpMetadata.cacheAge);
  for (const auto& date : fields.sourceDates) {
    fmt::format_to(std::back_inserter(text), "Source date declaration ({}): {}\n", date.field, date.value);
  }
  for (const auto& notice : fields.notices) fmt::format_to(std::back_inserter(text), "Note: {}\n", notice);
  return text;
}

std::string numberedLines(const std::vector<WebResearchExcerpt::NumberedLine>& lines) {
  std::string text;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const auto& line = lines[index];
    if (index > 0) text += '\n';
    fmt::format_to(std::back_inserter(text), "L{}", line.number);
    if (line.pageIndex) fmt::format_to(std::back_inserter(text), " P{}", *line.pageIndex);
    text += ": ";
    text += line.text;
  }
  return text;
}

std::string readingText(const MacOSWebResearchDocumentService::Reading& reading) {
  return fmt::format("{}{}\nTotal lines: {}. Next line: {}.\n", documentHeader(reading.reference, reading.document),
                     numberedLines(reading.excerpt.lines), reading.excerpt.totalLines,
                     nextLineText(reading.excerpt.nextLine));
}

std::string renderFinding(const MacOSWebResearchDocumentService::Finding& finding, std::int64_t budget) {
  const auto& matches = finding.matches;
  std::size_t fitting = 0;
  std::int64_t used = 0;
  for (const auto& line : matches.context) {
    used += static_cast<std::int64_t>(foundation::text::graphemeCount(line.text)) + kContextLineOverhead;
    if (used > budget) break;
    ++fitting;
  }
  const std::vector<WebResearchExcerpt::NumberedLine> shown(matches.context.begin(),
                                                            matches.context.begin() + static_cast<std::ptrdiff_t>(fitting));
  std::string text = fmt::format(
      "{}Matching line locations: {}\n{}\nContext lines omitted for response length: {}. Use open(ref_id, lineno) "
      "at a matching location.\nSearched {} extracted lines; {} matching lines; {} additional matching lines not "
      "shown.",
      documentHeader(finding.reference, finding.document), fmt::join(matches.matchingLines, ", "), numberedLines(shown),
      matches.context.size() - fitting, matches.searchedLineCount, matches.totalMatchingLines,
      matches.omittedMatchingLines);
  if (!finding.document.fields().pagesWithoutText.empty()) {
    text += " No-match does not cover PDF pages without extractable text.";
  }
  return text;
}

}  // namespace wayfern
