#include "app/conversation/window/history/conversation_history_display_title.hpp"

#include "app/conversation/window/conversation_window_text.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

std::string displayTitle(const ConversationHistorySummary& summary, WayfernLanguage language) {
  if (summary.name && !summary.name->empty()) return *summary.name;
  std::string_view rest = summary.preview;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    if (!foundation::text::isBlank(line)) return std::string(foundation::text::trimmedWhiteSpace(line));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return conversationWindowText("home.thread.untitled", language);
}

}  // namespace wayfern
