#pragma once
// One request of an information-block preview page to open a file the block names: the members
// "generation" and "path" (texts), "line" and "column" (integers), "action" (a text) and "clientX",
// "clientY" (numbers); a member of the wrong type fails the reading, other members are ignored.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/json/json.hpp"

namespace wayfern {

struct ConversationInformationBlockFileRequest {
  std::string generation;
  std::string path;
  std::optional<std::int64_t> line;
  std::optional<std::int64_t> column;
  std::optional<std::string> action;  // none: open with the default application; "menu"; "openWith"
  std::optional<double> clientX;
  std::optional<double> clientY;

  static std::optional<ConversationInformationBlockFileRequest> read(const foundation::Json& body);
  friend bool operator==(const ConversationInformationBlockFileRequest&,
                         const ConversationInformationBlockFileRequest&) = default;
};

}  // namespace wayfern
