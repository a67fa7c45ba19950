#pragma once
// What a preview window's file requests need of the file menu: opening a local file with its default
// application, and the file's menu (or only its open-with choices) at a point of the preview's view.
// Each ends in a disposition text ("openedWithDefaultApplication", "menuDismissed"...) or fails with why.
// Main thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/desktop_services/file_access/macos_conversation_local_file_access.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace wayfern {

struct ConversationInformationBlockFileMenuRequest {
  std::string path;
  std::optional<std::int32_t> line;
  std::optional<std::int32_t> column;
  bool openWithOnly = false;
  double x = 0;
  double y = 0;
  WebKitWebView* view = nullptr;
  WayfernLanguage language = WayfernLanguage::english;
  // Asked after a choice, before acting on it: false once the preview's window closed or changed.
  std::function<bool()> isCurrent;
};

class ConversationInformationBlockFileOpening {
 public:
  virtual ~ConversationInformationBlockFileOpening() = default;
  virtual boost::asio::awaitable<std::expected<std::string, std::string>> openWithApplication(
      const MacOSConversationLocalFileAccess& files, std::string path, std::optional<std::int32_t> line,
      std::optional<std::int32_t> column) = 0;
  virtual boost::asio::awaitable<std::expected<std::string, std::string>> presentMenu(
      const MacOSConversationLocalFileAccess& files, ConversationInformationBlockFileMenuRequest request) = 0;
};

}  // namespace wayfern
