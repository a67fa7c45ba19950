#include "app/conversation/attachments/local_files/conversation_local_file_open_command.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<VadedJSONValue, ConversationWebItemFailure>> runLocalFileOpenCommand(
    VadedJSONValue params, MacOSConversationFileMenu menu, ConversationLocalFileMenuPresenter presentMenu) {
  auto request = ConversationLocalFileOpenRequest::decode(params);
  if (!request) co_return std::unexpected(std::move(request.error()));
  auto opening = request->menu ? presentMenu(*request)
                               : menu.openWithApplication(request->path, request->line, request->column, std::nullopt);
  const auto disposition = co_await std::move(opening);
  if (!disposition) co_return std::unexpected(ConversationWebItemFailure::localFileAccess(disposition.error()));
  co_return VadedJSONValue(VadedJSONObject{{"opened", isOpenedDisposition(*disposition)},
                                           {"disposition", std::string(foundation::caseName(*disposition))}});
}

}  // namespace wayfern
