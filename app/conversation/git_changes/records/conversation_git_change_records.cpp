#include "app/conversation/git_changes/records/conversation_git_change_records.hpp"

namespace wayfern {

using foundation::JsonObjectWriter;

foundation::Json conversationGitChangesGroupsAnswer(foundation::Json groups) {
  return JsonObjectWriter().set("status", std::string("groups")).set("groups", groups).done();
}

foundation::Json conversationGitChangesReadyAnswer(const ConversationGitChangePresentation& presentation) {
  return JsonObjectWriter().set("status", std::string("ready")).set("value", presentation).done();
}

foundation::Json conversationGitChangesUnavailableAnswer(const std::string& reason) {
  return JsonObjectWriter().set("status", std::string("unavailable")).set("reason", reason).done();
}

}  // namespace wayfern
