#pragma once
// The four file-access handlers of one conversation web view, made with the view: what its page may
// load of the attachments, the generated images and the local files. Authorising a path on one of
// them authorises it for that view only. Main thread.
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/conversation/desktop_services/file_access/macos_conversation_attachment_file_access.hpp"
#include "app/conversation/desktop_services/file_access/macos_conversation_attachment_image_access.hpp"
#include "app/conversation/desktop_services/file_access/macos_conversation_generated_image_access.hpp"
#include "app/conversation/desktop_services/file_access/macos_conversation_local_file_access.hpp"

namespace wayfern {

struct ConversationFileAccessHandlers {
  explicit ConversationFileAccessHandlers(std::optional<std::filesystem::path> runtimeHome)
      : generatedImageAccess(std::move(runtimeHome)) {}

  // The response to a request of one of the four schemes, or the error its task fails with.
  std::expected<ConversationSchemeResponse, ConversationSchemeError> serve(std::string_view scheme,
                                                                          std::string_view url) const;

  MacOSConversationGeneratedImageAccess generatedImageAccess;
  MacOSConversationAttachmentImageAccess attachmentImageAccess;
  MacOSConversationAttachmentFileAccess attachmentFileAccess;
  MacOSConversationLocalFileAccess localFileAccess;
};

}  // namespace wayfern
