#pragma once
// The runtime's status of a thread as history rows show it. A status type this system does not
// know is kept with its text, not dropped.
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/agent_runtime/history_projection/conversation_history_active_flag.hpp"

namespace wayfern {

class ConversationHistoryThreadStatus {
 public:
  enum class Case { active, unknown, notLoaded, idle, systemError };
  using Payload = std::variant<std::monostate, std::vector<ConversationHistoryActiveFlag>, std::string>;

  // The flags in the runtime's order, duplicates kept, possibly none.
  static ConversationHistoryThreadStatus active(std::vector<ConversationHistoryActiveFlag> flags) {
    return ConversationHistoryThreadStatus(Case::active, std::move(flags));
  }
  static ConversationHistoryThreadStatus unknown(std::string type) {
    return ConversationHistoryThreadStatus(Case::unknown, std::move(type));
  }
  static ConversationHistoryThreadStatus notLoaded() { return ConversationHistoryThreadStatus(Case::notLoaded, {}); }
  static ConversationHistoryThreadStatus idle() { return ConversationHistoryThreadStatus(Case::idle, {}); }
  static ConversationHistoryThreadStatus systemError() { return ConversationHistoryThreadStatus(Case::systemError, {}); }

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  friend bool operator==(const ConversationHistoryThreadStatus&, const ConversationHistoryThreadStatus&) = default;

 private:
  ConversationHistoryThreadStatus(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
