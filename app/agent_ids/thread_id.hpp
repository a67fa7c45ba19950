#pragma once
// Identifiers the agent runtime gives its threads and turns, validated before they key routes,
// stored settings and records.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ThreadIDValidationFailure, emptyAppServerValue);

// Any non-empty text; no length or character rule.
class ThreadID : public foundation::CheckedID<ThreadID, std::string> {
 public:
  static std::expected<ThreadID, ThreadIDValidationFailure> initValidatingAppServerValue(std::string_view value);

 private:
  using CheckedID::CheckedID;
};

foundation::Json toJSON(const ThreadID& id);
foundation::Decoded<ThreadID> fromJSON(const foundation::Json& json, foundation::JsonTag<ThreadID>);

struct AgentTurnIDValidationFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, byteLimitExceeded, emptyAppServerValue, controlCharacter);
  Case kind;
  std::int64_t limit = 0;   // byteLimitExceeded: always 256
  std::int64_t actual = 0;  // byteLimitExceeded: the value's UTF-8 byte count
  friend bool operator==(const AgentTurnIDValidationFailure&, const AgentTurnIDValidationFailure&) = default;
};

// 1 to 256 UTF-8 bytes without control or format characters.
class AgentTurnID : public foundation::CheckedID<AgentTurnID, std::string> {
 public:
  static constexpr std::size_t kByteLimit = 256;
  static std::expected<AgentTurnID, AgentTurnIDValidationFailure> initValidatingAppServerValue(std::string_view value);

 private:
  using CheckedID::CheckedID;
};

foundation::Json toJSON(const AgentTurnID& id);
foundation::Decoded<AgentTurnID> fromJSON(const foundation::Json& json, foundation::JsonTag<AgentTurnID>);

}  // namespace wayfern
