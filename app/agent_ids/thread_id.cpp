#include "app/agent_ids/thread_id.hpp"

#include "foundation/text/utf8.hpp"

namespace wayfern {

std::expected<ThreadID, ThreadIDValidationFailure> ThreadID::initValidatingAppServerValue(std::string_view value) {
  if (value.empty()) return std::unexpected(ThreadIDValidationFailure::emptyAppServerValue);
  return ThreadID(std::string(value));
}

foundation::Json toJSON(const ThreadID& id) { return foundation::Json(id.rawValue()); }

foundation::Decoded<ThreadID> fromJSON(const foundation::Json& json, foundation::JsonTag<ThreadID>) {
  FOUNDATION_TRY(text, foundation::decodeJSON<std::string>(json));
  auto id = ThreadID::initValidatingAppServerValue(text);
  if (!id) return std::unexpected(foundation::dataCorrupted("app-server ThreadID must be a non-empty string"));
  return *id;
}

std::expected<AgentTurnID, AgentTurnIDValidationFailure> AgentTurnID::initValidatingAppServerValue(std::string_view value) {
  using Case = AgentTurnIDValidationFailure::Case;
  if (value.empty()) return std::unexpected(AgentTurnIDValidationFailure{Case::emptyAppServerValue});
  if (value.size() > kByteLimit) {
    return std::unexpected(AgentTurnIDValidationFailure{Case::byteLimitExceeded, static_cast<std::int64_t>(kByteLimit),
                                                        static_cast<std::int64_t>(value.size())});
  }
  if (foundation::text::containsControlOrFormat(value)) {
    return std::unexpected(AgentTurnIDValidationFailure{Case::controlCharacter});
  }
  return AgentTurnID(std::string(value));
}

foundation::Json toJSON(const AgentTurnID& id) { return foundation::Json(id.rawValue()); }

foundation::Decoded<AgentTurnID> fromJSON(const foundation::Json& json, foundation::JsonTag<AgentTurnID>) {
  FOUNDATION_TRY(text, foundation::decodeJSON<std::string>(json));
  auto id = AgentTurnID::initValidatingAppServerValue(text);
  if (!id) return std::unexpected(foundation::dataCorrupted("Invalid app-server TurnID"));
  return *id;
}

}  // namespace wayfern
