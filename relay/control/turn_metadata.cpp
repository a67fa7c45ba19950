#include "relay/control/turn_metadata.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "libs/relay_control/case_insensitive_member.hpp"

namespace relay {
namespace {

namespace json = boost::json;

// The member's text; false when it is present but no string.
bool readTurnText(const json::object& object, std::string_view name, std::string& into) {
  const json::value* member = caseInsensitiveMember(object, name);
  if (member == nullptr) return true;
  const auto* text = member->if_string();
  if (text == nullptr) return false;
  into.assign(text->data(), text->size());
  return true;
}

}  // namespace

std::optional<TurnMetadata> decodeTurnMetadata(std::string_view header) {
  boost::system::error_code error;
  const json::value value = json::parse(header, error);
  if (error || !value.is_object()) return std::nullopt;
  const auto& object = value.get_object();
  TurnMetadata metadata;
  if (!readTurnText(object, "thread_id", metadata.threadID) || !readTurnText(object, "turn_id", metadata.turnID) ||
      !readTurnText(object, "request_kind", metadata.requestKind) ||
      !readTurnText(object, "corvane_media_recovery_epoch", metadata.recoveryEpoch)) {
    return std::nullopt;
  }
  if (const json::value* compaction = caseInsensitiveMember(object, "Compaction")) {
    if (compaction->is_null()) return metadata;
    if (!compaction->is_object()) return std::nullopt;
    if (!readTurnText(compaction->get_object(), "Trigger", metadata.compactionTrigger) ||
        !readTurnText(compaction->get_object(), "Phase", metadata.compactionPhase)) {
      return std::nullopt;
    }
  }
  return metadata;
}

RecoveryEpochMember recoveryEpochMember(std::string_view header) {
  boost::system::error_code error;
  const json::value value = json::parse(header, error);
  if (error || !value.is_object()) return {};
  const json::value* member = caseInsensitiveMember(value.get_object(), "corvane_media_recovery_epoch");
  if (member == nullptr) return {true, std::nullopt};
  return {true, json::serialize(*member)};
}

}  // namespace relay
