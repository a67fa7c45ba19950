#pragma once
// The agent runtime's turn metadata header as media-budget recovery reads it. Member names match without
// regard to case; other members are ignored.
#include <optional>
#include <string>
#include <string_view>

namespace relay {

inline constexpr std::string_view kTurnMetadataHeader = "X-Vaded-Turn-Metadata";

struct TurnMetadata {
  std::string threadID = {};
  std::string turnID = {};
  std::string requestKind = {};       // "turn" or "compaction"
  std::string recoveryEpoch = {};     // a continuation's recovery epoch, decimal text
  std::string compactionTrigger = {};
  std::string compactionPhase = {};
};

// Nothing when the header is no JSON object or a member read has the wrong type.
std::optional<TurnMetadata> decodeTurnMetadata(std::string_view header);

// The raw JSON of the recovery epoch member: nothing when absent; a failure when the header is no object.
struct RecoveryEpochMember {
  bool decoded = false;
  std::optional<std::string> raw = {};
};
RecoveryEpochMember recoveryEpochMember(std::string_view header);

}  // namespace relay
