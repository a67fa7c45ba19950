#pragma once
// What a file-access scheme request gives the web view: a body with its media type, or the error its
// task fails with (the handler's error domain and the failure's code).
#include <string>

namespace wayfern {

struct ConversationSchemeResponse {
  std::string mimeType;
  std::string bytes;
};

struct ConversationSchemeError {
  std::string domain;
  int code = 0;
  friend bool operator==(const ConversationSchemeError&, const ConversationSchemeError&) = default;
};

}  // namespace wayfern
