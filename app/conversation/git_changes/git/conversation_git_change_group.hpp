#pragma once
// One group of a turn's selected changes as the page receives it: a repository with its prepared
// change (or the reason it could not be prepared), or the paths that could not be placed in any
// repository, under "unavailable:" and their reason.
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/git_changes/records/conversation_git_change_records.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct ConversationGitChangeGroup {
  std::string id;
  std::optional<std::string> repository;
  std::vector<std::string> paths;
  std::optional<ConversationGitChangePresentation> value;
  std::optional<std::string> reason;
  friend bool operator==(const ConversationGitChangeGroup&, const ConversationGitChangeGroup&) = default;
};

// Absent members are left out, never written as null.
foundation::Json toJSON(const ConversationGitChangeGroup& group);

}  // namespace wayfern
