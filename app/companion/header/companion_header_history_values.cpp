#include "app/companion/header/companion_header_history_values.hpp"

#include <string_view>

namespace wayfern {
namespace {

// The length of the line break at `at` in UTF-8, 0 when none starts there.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  if (byte == '\n' || byte == '\v' || byte == '\f') return 1;
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("\xC2\x85")) return 2;                                          // next line
  if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;  // line, paragraph separator
  return 0;
}

std::optional<std::string> firstNonEmptyLine(std::string_view text) {
  std::size_t lineStart = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const std::size_t breakLength = at < text.size() ? lineBreakAt(text, at) : 0;
    if (at < text.size() && breakLength == 0) continue;
    if (at > lineStart) return std::string(text.substr(lineStart, at - lineStart));
    at += breakLength == 0 ? 0 : breakLength - 1;
    lineStart = at + 1;
  }
  return std::nullopt;
}

}  // namespace

bool companionHistoryEntryOrderedBefore(const CompanionHeaderHistoryEntry& a, const CompanionHeaderHistoryEntry& b) {
  if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
  return a.id.rawValue() < b.id.rawValue();
}

std::optional<std::string> historyEntryTitle(const ConversationHistorySummary& summary) {
  if (summary.name && !summary.name->empty()) return summary.name;
  return firstNonEmptyLine(summary.preview);
}

CompanionHeaderHistoryEntry historyEntryOf(const ConversationHistorySummary& summary) {
  return {summary.id, historyEntryTitle(summary), summary.updatedAt};
}

}  // namespace wayfern
