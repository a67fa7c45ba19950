#pragma once
// The page's "localFileInspect" command: {"path": <the path as the page shows it, perhaps with
// ":line" or ":line:column">} and nothing else; answered {"kind": "file"} or {"kind": "folder"}.
// Nothing is opened. Main thread.
#include <expected>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/desktop_services/file_access/macos_conversation_local_file_access.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

std::expected<VadedJSONValue, ConversationWebItemFailure> runLocalFileInspectCommand(
    const VadedJSONValue& params, const MacOSConversationLocalFileAccess& access);

}  // namespace wayfern
