#pragma once
// The URLs of the file-access schemes of a conversation web view: "<scheme>://<host>/<component>",
// with no query, no fragment and exactly one path component, and the path tokens some of them carry
// (an absolute path's UTF-8 bytes in base64, URL-safe or standard alphabet, padding optional).
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

// The one path component (percent escapes decoded), or nothing when the URL has another shape.
std::optional<std::string> conversationFileAccessURLComponent(std::string_view url, std::string_view scheme,
                                                              std::string_view host);
// The absolute path a token names, or nothing; `refuseDoubleSlash` also refuses a path beginning "//".
std::optional<std::string> decodeConversationPathToken(std::string_view token, bool refuseDoubleSlash = false);
// An absolute path without a NUL character.
bool isConversationAbsolutePath(std::string_view path);
// "." and ".." segments and repeated separators resolved textually; symbolic links are not resolved.
std::string standardizeConversationFilePath(std::string_view absolutePath);

}  // namespace wayfern
