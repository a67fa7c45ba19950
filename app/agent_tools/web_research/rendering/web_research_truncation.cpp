#include "app/agent_tools/web_research/rendering/web_research_truncation.hpp"

#include "foundation/text/utf8.hpp"

namespace wayfern {

std::string truncateToLimit(std::string_view text, std::size_t limit) {
  if (foundation::text::graphemeCount(text) <= limit) return std::string(text);
  const std::size_t noteLength = foundation::text::graphemeCount(kWebResearchTruncationNote);
  if (noteLength >= limit) return std::string(foundation::text::prefixOfGraphemes(kWebResearchTruncationNote, limit));
  std::string_view kept = foundation::text::prefixOfGraphemes(text, limit - noteLength);
  if (const auto lastBreak = kept.rfind('\n'); lastBreak != std::string_view::npos) kept = kept.substr(0, lastBreak);
  std::string result(kept);
  result += kWebResearchTruncationNote;
  return result;
}

}  // namespace wayfern
