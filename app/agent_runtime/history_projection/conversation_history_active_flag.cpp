#include "app/agent_runtime/history_projection/conversation_history_active_flag.hpp"

namespace wayfern {

ConversationHistoryActiveFlag ConversationHistoryActiveFlag::fromRuntimeText(std::string text) {
  if (text == "waitingOnApproval") return waitingOnApproval();
  if (text == "waitingOnUserInput") return waitingOnUserInput();
  return unknown(std::move(text));
}

}  // namespace wayfern
