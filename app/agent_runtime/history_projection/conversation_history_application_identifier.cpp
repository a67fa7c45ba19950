#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"

#include <algorithm>

namespace wayfern {
namespace {

// ASCII only: any byte of a multi-byte UTF-8 sequence is outside the set, so a non-ASCII scalar fails.
bool isAllowedCharacter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '.' || character == '-';
}

}  // namespace

std::expected<ConversationHistoryApplicationIdentifier, ConversationHistoryApplicationIdentifierFailure>
ConversationHistoryApplicationIdentifier::init(std::string_view text) {
  if (text.empty()) return std::unexpected(ConversationHistoryApplicationIdentifierFailure::empty);
  if (!std::ranges::all_of(text, isAllowedCharacter) || text == "." || text == "..") {
    return std::unexpected(ConversationHistoryApplicationIdentifierFailure::invalidCharacter);
  }
  return ConversationHistoryApplicationIdentifier(std::string(text));
}

}  // namespace wayfern
