#pragma once
// Opening a local file named in a conversation with an application: the default one for the file's
// content type (the type its name gives; a folder is "inode/directory"), or one the person chose by
// its desktop-entry id. The Visual Studio Code editors ("code.desktop", "code-insiders.desktop") are
// handed "vscode://file<path>:<line>:<column>" when a line is given, so they open at it; every other
// application gets the file and no line. The launch is awaited without blocking. Main thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/desktop_services/file_access/macos_conversation_local_file_access.hpp"
#include "app/conversation/desktop_services/file_menu/macos_conversation_local_file_open_disposition.hpp"

namespace wayfern {

class MacOSConversationFileMenu {
 public:
  explicit MacOSConversationFileMenu(MacOSConversationLocalFileAccess access) : access_(access) {}

  // `line` and `column` are positive and checked by the caller; a column never comes without a line.
  boost::asio::awaitable<std::expected<MacOSConversationLocalFileOpenDisposition, MacOSConversationLocalFileAccessFailure>>
  openWithApplication(std::string path, std::optional<std::int32_t> line, std::optional<std::int32_t> column,
                      std::optional<std::string> applicationID);

  // The URI an application with this desktop-entry id is handed for the file at a line, when it is one
  // of the Visual Studio Code editors; nothing for every other application.
  static std::optional<std::string> editorLineURI(std::string_view applicationID, const std::filesystem::path& file,
                                                  std::int32_t line, std::optional<std::int32_t> column);

 private:
  MacOSConversationLocalFileAccess access_;
};

}  // namespace wayfern
