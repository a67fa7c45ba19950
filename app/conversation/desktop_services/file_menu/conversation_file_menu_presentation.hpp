#pragma once
// The native menu of a local file named in a conversation, shown at the pointer over the view: Open,
// Open With (the applications of the file's content type, the default first, marked, the rest in
// collation order), Reveal, Copy Path; for "open with" requests only the applications, Reveal and Copy
// Path. A missing file still gets its menu, with Open and Reveal disabled and no applications. The
// choice is carried out only while `isCurrent` holds when the menu closes; a dismissed menu is told even
// when it no longer does. Main thread; the menu is awaited, never a nested loop.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/desktop_services/file_menu/macos_conversation_file_menu.hpp"
#include "app/conversation/window/surface/conversation_context_menu_titles.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct ConversationFileMenuRequest {
  std::string path;  // as the page sent it; Copy Path copies exactly this
  std::optional<std::int32_t> line;
  std::optional<std::int32_t> column;
  bool openWithOnly = false;
  double x = 0;  // in the view, from its top-left corner
  double y = 0;
  ConversationFileMenuTitles titles;
};

struct ConversationFileMenuServices {
  MacOSConversationFileMenu* opener = nullptr;
  // Shows the file selected in the file manager; false when none did.
  std::function<boost::asio::awaitable<bool>(std::filesystem::path)> revealInFileManager;
};

boost::asio::awaitable<std::expected<MacOSConversationLocalFileOpenDisposition, MacOSConversationLocalFileAccessFailure>>
presentConversationFileMenu(ConversationFileMenuRequest request, GtkWidget* view, ConversationFileMenuServices services,
                            std::function<bool()> isCurrent);

}  // namespace wayfern
