#pragma once
// Why a running thread waits. A flag text this system does not know is kept, not dropped.
#include <string>
#include <utility>

namespace wayfern {

class ConversationHistoryActiveFlag {
 public:
  enum class Case { unknown, waitingOnApproval, waitingOnUserInput };

  // The runtime's flag text: "waitingOnApproval", "waitingOnUserInput", anything else is unknown.
  static ConversationHistoryActiveFlag fromRuntimeText(std::string text);
  static ConversationHistoryActiveFlag unknown(std::string text) {
    return ConversationHistoryActiveFlag(Case::unknown, std::move(text));
  }
  static ConversationHistoryActiveFlag waitingOnApproval() { return ConversationHistoryActiveFlag(Case::waitingOnApproval, {}); }
  static ConversationHistoryActiveFlag waitingOnUserInput() {
    return ConversationHistoryActiveFlag(Case::waitingOnUserInput, {});
  }

  Case kind() const { return kind_; }
  // The unrecognised text of an unknown flag; empty for the known flags.
  const std::string& unknownText() const { return unknownText_; }

  friend bool operator==(const ConversationHistoryActiveFlag&, const ConversationHistoryActiveFlag&) = default;

 private:
  ConversationHistoryActiveFlag(Case kind, std::string unknownText) : kind_(kind), unknownText_(std::move(unknownText)) {}
  Case kind_;
  std::string unknownText_;
};

}  // namespace wayfern
