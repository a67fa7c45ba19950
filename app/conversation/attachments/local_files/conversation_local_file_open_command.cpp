#include "app/conversation/attachments/local_files/conversation_local_file_open_command.hpp"

#include "app/conversation/attachments/local_files/conversation_local_file_open_request.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<VadedJSONValue, ConversationWebItemFailure>> runLocalFileOpenCommand(
    VadedJSONValue params, MacOSConversationFileMenu menu) {
  using Failure = MacOSConversationLocalFileAccessFailure;
  auto request = ConversationLocalFileOpenRequest::decode(params);
  if (!request) co_return std::unexpected(std::move(request.error()));
  if (request->menu) {
    co_return std::unexpected(
        ConversationWebItemFailure::localFileAccess(Failure{Failure::Case::invalidMenuRequest, std::nullopt}));
  }
  auto opening = menu.openWithApplication(request->path, request->line, request->column, std::nullopt);
  const auto disposition = co_await std::move(opening);
  if (!disposition) co_return std::unexpected(ConversationWebItemFailure::localFileAccess(disposition.error()));
  co_return VadedJSONValue(VadedJSONObject{{"opened", isOpenedDisposition(*disposition)},
                                           {"disposition", std::string(foundation::caseName(*disposition))}});
}

}  // namespace wayfern
