#include "app/conversation/information_block_preview/conversation_information_block_file_menu.hpp"

#include <gtk/gtk.h>

#include <utility>

#include "app/conversation/desktop_services/file_menu/conversation_file_menu_presentation.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using FileMenuOutcome = std::expected<MacOSConversationLocalFileOpenDisposition, MacOSConversationLocalFileAccessFailure>;

std::expected<std::string, std::string> previewFileAnswer(const FileMenuOutcome& outcome) {
  if (!outcome) return std::unexpected(std::string(foundation::caseName(outcome.error().kind)));
  return std::string(foundation::caseName(*outcome));
}

}  // namespace

ConversationInformationBlockFileMenu::ConversationInformationBlockFileMenu(Services services)
    : services_(std::move(services)) {
  if (!services_.titles || !services_.revealInFileManager) {
    foundation::contractViolation("the preview's file menu needs its titles and the file manager's reveal");
  }
}

boost::asio::awaitable<std::expected<std::string, std::string>> ConversationInformationBlockFileMenu::openWithApplication(
    const MacOSConversationLocalFileAccess& files, std::string path, std::optional<std::int32_t> line,
    std::optional<std::int32_t> column) {
  MacOSConversationFileMenu opener(files);
  auto opening = opener.openWithApplication(std::move(path), line, column, std::nullopt);
  co_return previewFileAnswer(co_await std::move(opening));
}

boost::asio::awaitable<std::expected<std::string, std::string>> ConversationInformationBlockFileMenu::presentMenu(
    const MacOSConversationLocalFileAccess& files, ConversationInformationBlockFileMenuRequest request) {
  if (request.view == nullptr) co_return std::unexpected(std::string("the preview's view is gone"));
  MacOSConversationFileMenu opener(files);
  ConversationFileMenuRequest menu{std::move(request.path), request.line,      request.column,
                                   request.openWithOnly,    request.x,         request.y,
                                   services_.titles(request.language)};
  auto presenting = presentConversationFileMenu(std::move(menu), GTK_WIDGET(request.view),
                                                {&opener, services_.revealInFileManager}, std::move(request.isCurrent));
  co_return previewFileAnswer(co_await std::move(presenting));
}

}  // namespace wayfern
