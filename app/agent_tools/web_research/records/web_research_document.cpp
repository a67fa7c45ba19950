#include "app/agent_tools/web_research/records/web_research_document.hpp"

#include <algorithm>
#include <set>

#include "app/agent_tools/web_research/records/folded_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kMaximumQueryCharacters = 2048;
constexpr std::size_t kLineChunkCharacters = 512;
constexpr std::int64_t kContextLines = 2;

void capText(std::string& text, std::size_t maximumBytes) {
  if (text.size() > maximumBytes) text = std::string(foundation::text::prefixOfGraphemesWithinUTF8Bytes(text, maximumBytes));
}

void capText(std::optional<std::string>& text, std::size_t maximumBytes) {
  if (text) capText(*text, maximumBytes);
}

template <class T>
void capCount(std::vector<T>& values, std::size_t maximumCount) {
  if (values.size() > maximumCount) values.resize(maximumCount);
}

// Whether `query` starts inside line `index`, joining continuation lines while a match that starts
// in the line could still run on into them.
bool lineMatches(const std::vector<WebResearchDocument::Line>& lines, const std::vector<FoldedText>& folded,
                 std::size_t index, const FoldedText& query) {
  const FoldedText& line = folded[index];
  const std::size_t wanted = line.graphemeCount() + query.graphemeCount();
  std::optional<FoldedText> window;
  std::size_t windowGraphemes = line.graphemeCount();
  for (std::size_t next = index + 1;
       next < lines.size() && lines[next].continuesPrevious && windowGraphemes < wanted; ++next) {
    if (!window) window = line;
    window->append(folded[next]);
    windowGraphemes += folded[next].graphemeCount();
  }
  const FoldedText& searched = window ? *window : line;
  const std::size_t found = searched.folded().find(query.folded());
  return found != std::string::npos && searched.graphemeAt(found) < line.graphemeCount();
}

}  // namespace

std::expected<WebResearchDocument, WebResearchFailure> WebResearchDocument::make(Fields fields) {
  if (fields.requestedURL.size() > kMaximumURLBytes || fields.finalURL.size() > kMaximumURLBytes) {
    return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::invalidURL));
  }
  capText(fields.title, kMaximumTitleBytes);
  for (auto* value : {&fields.httpMetadata.responseDate, &fields.httpMetadata.lastModified,
                      &fields.httpMetadata.cacheAge, &fields.httpMetadata.cacheControl, &fields.httpMetadata.etag}) {
    capText(*value, kMaximumMetadataValueBytes);
  }
  capText(fields.contentSHA256, 64);
  capCount(fields.sourceDates, kMaximumSourceDates);
  for (auto& date : fields.sourceDates) {
    capText(date.field, kMaximumSourceDateBytes);
    capText(date.value, kMaximumSourceDateBytes);
  }
  capCount(fields.notices, kMaximumNotices);
  for (auto& notice : fields.notices) capText(notice, kMaximumNoticeBytes);
  capCount(fields.pagesWithoutText, kMaximumPagesWithoutText);
  return WebResearchDocument(std::move(fields));
}

std::expected<WebResearchMatches, WebResearchFailure> WebResearchDocument::matches(std::string_view query,
                                                                                   std::int64_t maximumCount) const {
  const std::size_t queryCharacters = foundation::text::graphemeCount(query);
  if (queryCharacters == 0 || queryCharacters > kMaximumQueryCharacters || maximumCount < 1) {
    return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::invalidPattern));
  }
  const auto& lines = fields_.lines;
  std::vector<FoldedText> folded;
  folded.reserve(lines.size());
  for (const auto& line : lines) folded.emplace_back(line.text);
  const FoldedText foldedQuery(query);

  WebResearchMatches result;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (!lineMatches(lines, folded, index, foldedQuery)) continue;
    ++result.totalMatchingLines;
    if (static_cast<std::int64_t>(result.matchingLines.size()) < maximumCount) {
      result.matchingLines.push_back(static_cast<std::int64_t>(index));
    }
  }
  std::set<std::int64_t> contextNumbers;
  const auto last = static_cast<std::int64_t>(lines.size()) - 1;
  for (const std::int64_t match : result.matchingLines) {
    for (std::int64_t number = std::max<std::int64_t>(0, match - kContextLines);
         number <= std::min(match + kContextLines, last); ++number) {
      contextNumbers.insert(number);
    }
  }
  for (const std::int64_t number : contextNumbers) result.context.push_back(numberedLine(static_cast<std::size_t>(number)));
  result.searchedLineCount = static_cast<std::int64_t>(lines.size());
  result.omittedMatchingLines = result.totalMatchingLines - static_cast<std::int64_t>(result.matchingLines.size());
  return result;
}

std::expected<WebResearchExcerpt, WebResearchFailure> WebResearchDocument::excerpt(std::int64_t start,
                                                                                   std::int64_t characterBudget) const {
  const auto invalid = std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::invalidReadRange));
  const auto count = static_cast<std::int64_t>(fields_.lines.size());
  if (start < 0) return invalid;
  if (count == 0) {
    if (start == 0 && characterBudget >= 1) return WebResearchExcerpt{{}, 0, std::nullopt};
    return invalid;
  }
  if (start >= count || characterBudget < 1) return invalid;

  WebResearchExcerpt result;
  result.totalLines = count;
  std::int64_t used = 0;
  for (std::int64_t number = start; number < count; ++number) {
    const auto characters = static_cast<std::int64_t>(foundation::text::graphemeCount(fields_.lines[number].text));
    if (number > start && used + characters > characterBudget) break;
    used += characters;
    result.lines.push_back(numberedLine(static_cast<std::size_t>(number)));
  }
  const std::int64_t next = start + static_cast<std::int64_t>(result.lines.size());
  if (next < count) result.nextLine = next;
  return result;
}

std::expected<WebResearchDocument::Link, WebResearchFailure> WebResearchDocument::link(std::int64_t id) const {
  const auto found = std::find_if(fields_.links.begin(), fields_.links.end(),
                                  [id](const Link& candidate) { return candidate.id == id; });
  if (found == fields_.links.end()) {
    return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::linkUnavailable));
  }
  return *found;
}

WebResearchExcerpt::NumberedLine WebResearchDocument::numberedLine(std::size_t index) const {
  const Line& line = fields_.lines.at(index);
  return {static_cast<std::int64_t>(index), line.text, line.pageIndex};
}

std::vector<WebResearchDocument::Line> WebResearchDocument::chunkLines(const std::vector<Line>& lines) {
  std::vector<Line> pieces;
  for (const auto& line : lines) {
    std::string_view rest = line.text;
    bool continues = false;
    do {
      const std::string_view piece = foundation::text::prefixOfGraphemes(rest, kLineChunkCharacters);
      pieces.push_back(Line{std::string(piece), line.pageIndex, continues});
      rest.remove_prefix(piece.size());
      continues = true;
    } while (!rest.empty());
  }
  return pieces;
}

}  // namespace wayfern
