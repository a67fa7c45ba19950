#pragma once
// The parameters of the page's "localFileOpen" command, checked in the order the page's mistakes are
// told: any member but "path", "line", "column", "action", "clientX" and "clientY", or no string
// "path", is an invalid request; a line or column that is no integer from 1 to 2147483647, or a
// column without a line, an invalid path; an action other than "menu" or "openWith", or one without
// both pointer numbers, an invalid menu request.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

struct ConversationLocalFileOpenRequest {
  struct Menu {
    bool openWithOnly = false;  // "openWith": the applications only
    double clientX = 0;
    double clientY = 0;
    friend bool operator==(const Menu&, const Menu&) = default;
  };
  std::string path;
  std::optional<std::int32_t> line;
  std::optional<std::int32_t> column;
  std::optional<Menu> menu;  // none: open directly

  static std::expected<ConversationLocalFileOpenRequest, ConversationWebItemFailure> decode(const VadedJSONValue& params);
  friend bool operator==(const ConversationLocalFileOpenRequest&, const ConversationLocalFileOpenRequest&) = default;
};

}  // namespace wayfern
