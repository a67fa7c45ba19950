#pragma once
// A preview window's file requests carried out as the conversation page's are: the file opened with
// its application (an editor at the line it names), or the file's native menu over the preview's view
// with the titles of the preview's language, its Reveal through the session's file manager. Main thread.
#include <filesystem>
#include <functional>

#include "app/conversation/information_block_preview/conversation_information_block_file_opening.hpp"
#include "app/conversation/window/surface/conversation_context_menu_titles.hpp"

namespace wayfern {

class ConversationInformationBlockFileMenu final : public ConversationInformationBlockFileOpening {
 public:
  struct Services {
    std::function<ConversationFileMenuTitles(WayfernLanguage)> titles;  // required
    // Shows the file selected in the file manager; false when none did. Required.
    std::function<boost::asio::awaitable<bool>(std::filesystem::path)> revealInFileManager;
  };
  explicit ConversationInformationBlockFileMenu(Services services);

  boost::asio::awaitable<std::expected<std::string, std::string>> openWithApplication(
      const MacOSConversationLocalFileAccess& files, std::string path, std::optional<std::int32_t> line,
      std::optional<std::int32_t> column) override;
  boost::asio::awaitable<std::expected<std::string, std::string>> presentMenu(
      const MacOSConversationLocalFileAccess& files, ConversationInformationBlockFileMenuRequest request) override;

 private:
  Services services_;
};

}  // namespace wayfern
