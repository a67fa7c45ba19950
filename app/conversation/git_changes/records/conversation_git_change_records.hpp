#pragma once
// The records of a turn's git changes: the file changes the agent runtime reports, the prepared change
// of one group as the page shows it, and the three answers of the page's "gitChanges" command.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

struct ConversationRuntimeFileChange {
  struct Kind {
    std::string type;  // "add", "delete" or "update"
    std::optional<std::string> move_path;
    friend bool operator==(const Kind&, const Kind&) = default;
  };

  std::string path;  // absolute, or relative to the conversation's workspace
  Kind kind;
  std::string diff;
  friend bool operator==(const ConversationRuntimeFileChange&, const ConversationRuntimeFileChange&) = default;
};
FOUNDATION_JSON_RECORD(ConversationRuntimeFileChange::Kind, type, move_path)
FOUNDATION_JSON_RECORD(ConversationRuntimeFileChange, path, kind, diff)

struct ConversationGitFileSummary {
  std::string path;
  std::optional<std::int64_t> added;
  std::optional<std::int64_t> removed;
  friend bool operator==(const ConversationGitFileSummary&, const ConversationGitFileSummary&) = default;
};
FOUNDATION_JSON_RECORD(ConversationGitFileSummary, path, added, removed)

struct ConversationGitChangePresentation {
  std::string token;
  std::string direction;  // "undo" or "reapply"
  std::vector<ConversationGitFileSummary> files;
  std::string diff;
  friend bool operator==(const ConversationGitChangePresentation&, const ConversationGitChangePresentation&) = default;
};
FOUNDATION_JSON_RECORD(ConversationGitChangePresentation, token, direction, files, diff)

// The answers of "gitChanges": {"status": "groups", "groups": [...]}, {"status": "ready", "value": {...}}
// and {"status": "unavailable", "reason": code}.
foundation::Json conversationGitChangesGroupsAnswer(foundation::Json groups);
foundation::Json conversationGitChangesReadyAnswer(const ConversationGitChangePresentation& presentation);
foundation::Json conversationGitChangesUnavailableAnswer(const std::string& reason);

}  // namespace wayfern
