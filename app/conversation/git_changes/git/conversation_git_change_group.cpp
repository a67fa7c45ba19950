#include "app/conversation/git_changes/git/conversation_git_change_group.hpp"

#include "foundation/json/json_coding.hpp"

namespace wayfern {

foundation::Json toJSON(const ConversationGitChangeGroup& group) {
  return foundation::JsonObjectWriter()
      .set("id", group.id)
      .setIfPresent("repository", group.repository)
      .set("paths", group.paths)
      .setIfPresent("value", group.value)
      .setIfPresent("reason", group.reason)
      .done();
}

}  // namespace wayfern
