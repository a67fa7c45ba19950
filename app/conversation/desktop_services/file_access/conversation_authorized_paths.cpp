#include "app/conversation/desktop_services/file_access/conversation_authorized_paths.hpp"

#include "app/conversation/desktop_services/file_access/conversation_file_access_url.hpp"

namespace wayfern {

void ConversationAuthorizedPaths::authorize(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    if (isConversationAbsolutePath(path)) paths_.insert(standardizeConversationFilePath(path));
  }
}

bool ConversationAuthorizedPaths::contains(std::string_view absolutePath) const {
  return paths_.contains(standardizeConversationFilePath(absolutePath));
}

}  // namespace wayfern
