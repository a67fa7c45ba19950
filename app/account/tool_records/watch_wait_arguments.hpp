#pragma once
// The watch tool's "wait" arguments: an instruction returned verbatim when the wait ends, and how
// many seconds to wait.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct WatchWaitArguments {
  std::string instruction;  // as supplied, not trimmed
  std::int64_t sleepSeconds = 0;  // 1 to 86,400
  friend bool operator==(const WatchWaitArguments&, const WatchWaitArguments&) = default;
};

class WatchWaitArgumentFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, expectedObject, invalidInstructionType, invalidInstruction,
                               invalidSleepSecondsType, invalidSleepSeconds, unknownFields);

  static WatchWaitArgumentFailure plain(Case kind) { return {kind, {}}; }
  static WatchWaitArgumentFailure unknownFields(std::vector<std::string> sortedNames) {
    return {Case::unknownFields, std::move(sortedNames)};
  }
  Case kind() const { return kind_; }
  const std::vector<std::string>& fields() const { return fields_; }
  friend bool operator==(const WatchWaitArgumentFailure&, const WatchWaitArgumentFailure&) = default;

 private:
  WatchWaitArgumentFailure(Case kind, std::vector<std::string> fields) : kind_(kind), fields_(std::move(fields)) {}
  Case kind_;
  std::vector<std::string> fields_;
};

std::expected<WatchWaitArguments, WatchWaitArgumentFailure> decodeWatchWaitArguments(const VadedJSONValue& arguments);
// {"error": case name} and, for unknownFields, "fields".
VadedJSONValue renderWatchWaitArgumentFailure(const WatchWaitArgumentFailure& failure);
// True when some scalar is neither a mark, a separator, a control, format, surrogate or private-use
// character, nor unassigned.
bool containsVisibleCharacter(std::string_view text);

}  // namespace wayfern
