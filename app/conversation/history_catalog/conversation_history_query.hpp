#pragma once
// What a history request asks for: the threads of one application or of all, an optional search text
// and the archived flag. Each distinct query is an independent history list.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"

namespace wayfern {

struct ConversationHistoryScope {
  // The application, or nothing for every application.
  std::optional<ConversationHistoryApplicationIdentifier> application;

  static ConversationHistoryScope all() { return {}; }
  static ConversationHistoryScope of(ConversationHistoryApplicationIdentifier identifier) {
    return {std::move(identifier)};
  }
  friend bool operator==(const ConversationHistoryScope&, const ConversationHistoryScope&) = default;
};

struct ConversationHistoryQuery {
  ConversationHistoryScope scope;
  std::optional<std::string> searchTerm;  // an empty text is a present search term
  bool archived = false;
  friend bool operator==(const ConversationHistoryQuery&, const ConversationHistoryQuery&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::ConversationHistoryQuery> {
  std::size_t operator()(const wayfern::ConversationHistoryQuery& query) const noexcept {
    std::size_t value = query.scope.application
                           ? std::hash<wayfern::ConversationHistoryApplicationIdentifier>{}(*query.scope.application)
                           : 0x5bd1e995u;
    const auto mix = [&value](std::size_t part) { value ^= part + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2); };
    mix(query.searchTerm ? std::hash<std::string>{}(*query.searchTerm) + 1 : 0);
    mix(query.archived ? 1 : 2);
    return value;
  }
};
