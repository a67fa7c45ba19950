#pragma once
// A preview's files opened with their default applications (GIO, by the file's content type; a folder
// with the file manager's). The file menu belongs to the file-menu service; until one is given the
// menu requests fail, said so, and nothing is shown.
#include "app/conversation/desktop_services/preview/conversation_information_block_file_opening.hpp"

namespace wayfern {

class DefaultApplicationFileOpening final : public ConversationInformationBlockFileOpening {
 public:
  boost::asio::awaitable<std::expected<std::string, std::string>> openWithApplication(
      const MacOSConversationLocalFileAccess& files, std::string path, std::optional<std::int32_t> line,
      std::optional<std::int32_t> column) override;
  boost::asio::awaitable<std::expected<std::string, std::string>> presentMenu(
      const MacOSConversationLocalFileAccess& files, ConversationInformationBlockFileMenuRequest request) override;
};

}  // namespace wayfern
