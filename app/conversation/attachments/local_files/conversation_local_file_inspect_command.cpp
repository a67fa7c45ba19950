#include "app/conversation/attachments/local_files/conversation_local_file_inspect_command.hpp"

namespace wayfern {

std::expected<VadedJSONValue, ConversationWebItemFailure> runLocalFileInspectCommand(
    const VadedJSONValue& params, const MacOSConversationLocalFileAccess& access) {
  const auto* members = params.ifObject();
  const auto* path = params.findString("path");
  if (!members || members->size() != 1 || !path) {
    return std::unexpected(ConversationWebItemFailure::invalidLocalFileInspectRequest());
  }
  const auto resolved = access.resolve(*path);
  if (!resolved) return std::unexpected(ConversationWebItemFailure::localFileInspection(resolved.error()));
  return VadedJSONValue(
      VadedJSONObject{{"kind", resolved->kind == MacOSConversationLocalFileKind::folder ? "folder" : "file"}});
}

}  // namespace wayfern
