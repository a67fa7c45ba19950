#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"

namespace wayfern {
namespace {

// The handler's answer as the scheme task sees it.
template <typename Handler, typename Result>
std::expected<ConversationSchemeResponse, ConversationSchemeError> schemeAnswer(Result result) {
  if (result) return std::move(*result);
  return std::unexpected(ConversationSchemeError{std::string(Handler::kErrorDomain), Handler::errorCode(result.error())});
}

}  // namespace

std::expected<ConversationSchemeResponse, ConversationSchemeError> ConversationFileAccessHandlers::serve(
    std::string_view scheme, std::string_view url) const {
  if (scheme == MacOSConversationGeneratedImageAccess::kScheme) {
    return schemeAnswer<MacOSConversationGeneratedImageAccess>(generatedImageAccess.loadImage(url));
  }
  if (scheme == MacOSConversationAttachmentImageAccess::kScheme) {
    return schemeAnswer<MacOSConversationAttachmentImageAccess>(attachmentImageAccess.loadImage(url));
  }
  if (scheme == MacOSConversationAttachmentFileAccess::kScheme) {
    return schemeAnswer<MacOSConversationAttachmentFileAccess>(attachmentFileAccess.loadIcon(url));
  }
  if (scheme == MacOSConversationLocalFileAccess::kScheme) {
    return schemeAnswer<MacOSConversationLocalFileAccess>(localFileAccess.loadIcon(url));
  }
  // Not a file-access scheme: the request cannot be attributed.
  return std::unexpected(ConversationSchemeError{std::string(scheme), 1});
}

}  // namespace wayfern
