#include "app/conversation/history_list/home_thread_display_title.hpp"


#include "app/conversation/history_list/home_text.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

namespace {

// U+000A to U+000D, U+0085, U+2028 and U+2029 in UTF-8; a CR before an LF gives an empty line, skipped.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte >= 0x0A && byte <= 0x0D) return 1;
  if (text.substr(at, 2) == "\xC2\x85") return 2;
  if (text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9") return 3;
  return 0;
}

}  // namespace

std::string displayTitle(const ConversationHistorySummary& summary, WayfernLanguage language) {
  if (summary.name && !summary.name->empty()) return *summary.name;
  const std::string_view preview = summary.preview;
  std::size_t lineStart = 0;
  for (std::size_t at = 0; at <= preview.size();) {
    const auto breakLength = at == preview.size() ? 1 : lineBreakLength(preview, at);
    if (breakLength == 0) {
      ++at;
      continue;
    }
    const auto line = preview.substr(lineStart, at - lineStart);
    // A line of blanks alone would leave the row without a visible title; any other line is taken as it is.
    if (!foundation::text::isBlank(line)) return std::string(line);
    at += breakLength;
    lineStart = at;
  }
  return homeText("home.thread.untitled", language);
}

}  // namespace wayfern
