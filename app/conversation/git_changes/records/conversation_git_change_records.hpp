#pragma once
// The records of a turn's git changes: the file changes the agent runtime reports, the prepared change
// of one group as the page shows it, and the three answers of the page's "gitChanges" command.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/json/json_coding.hpp"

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

struct ConversationGitFileSummary {
  std::string path;
  std::optional<std::int64_t> added;
  std::optional<std::int64_t> removed;
  friend bool operator==(const ConversationGitFileSummary&, const ConversationGitFileSummary&) = default;
};

struct ConversationGitChangePresentation {
  std::string token;
  std::string direction;  // "undo" or "reapply"
  std::vector<ConversationGitFileSummary> files;
  std::string diff;
  friend bool operator==(const ConversationGitChangePresentation&, const ConversationGitChangePresentation&) = default;
};

foundation::Json toJSON(const ConversationRuntimeFileChange::Kind& kind);
foundation::Decoded<ConversationRuntimeFileChange::Kind> fromJSON(const foundation::Json& json,
                                                                  foundation::JsonTag<ConversationRuntimeFileChange::Kind>);
foundation::Json toJSON(const ConversationRuntimeFileChange& change);
foundation::Decoded<ConversationRuntimeFileChange> fromJSON(const foundation::Json& json,
                                                            foundation::JsonTag<ConversationRuntimeFileChange>);
foundation::Json toJSON(const ConversationGitFileSummary& summary);
foundation::Decoded<ConversationGitFileSummary> fromJSON(const foundation::Json& json,
                                                         foundation::JsonTag<ConversationGitFileSummary>);
foundation::Json toJSON(const ConversationGitChangePresentation& presentation);
foundation::Decoded<ConversationGitChangePresentation> fromJSON(const foundation::Json& json,
                                                                foundation::JsonTag<ConversationGitChangePresentation>);

// The answers of "gitChanges": {"status": "groups", "groups": [...]}, {"status": "ready", "value": {...}}
// and {"status": "unavailable", "reason": code}.
foundation::Json conversationGitChangesGroupsAnswer(foundation::Json groups);
foundation::Json conversationGitChangesReadyAnswer(const ConversationGitChangePresentation& presentation);
foundation::Json conversationGitChangesUnavailableAnswer(const std::string& reason);

}  // namespace wayfern
