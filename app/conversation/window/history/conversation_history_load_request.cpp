#include "app/conversation/window/history/conversation_history_load_request.hpp"

#include "foundation/text/utf8.hpp"

namespace wayfern {

bool operator==(const ConversationHistoryLoadRequest& a, const ConversationHistoryLoadRequest& b) {
  return a.runtimeLaunchState == b.runtimeLaunchState && foundation::text::canonicallyEquivalent(a.searchTerm, b.searchTerm);
}

}  // namespace wayfern
