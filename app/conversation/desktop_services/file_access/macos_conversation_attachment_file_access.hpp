#pragma once
// The "corvane-talvo-attachment-file" scheme of a conversation web view: the 32-pixel icon of a file or
// folder whose path was authorised on this handler, at "corvane-talvo-attachment-file://icon/<path
// token>". A symbolic link is served as itself (its own status is read, not its target's). Main thread.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversation/desktop_services/file_access/conversation_authorized_paths.hpp"
#include "app/conversation/desktop_services/file_access/conversation_scheme_response.hpp"
#include "app/conversation/attachment_values/macos_conversation_attachment_file_access_failure.hpp"

namespace wayfern {

class MacOSConversationAttachmentFileAccess {
 public:
  static constexpr std::string_view kScheme = "corvane-talvo-attachment-file";
  static constexpr std::string_view kErrorDomain = "CorvaneTalvoAttachmentFile";
  static constexpr int kIconSide = 32;
  static constexpr std::size_t kMaximumIconBytes = 262'144;

  void authorize(const std::vector<std::string>& paths) { authorizedPaths_.authorize(paths); }
  // The authorised path's standardised form, once its own status shows a file, folder or link.
  std::expected<std::string, MacOSConversationAttachmentFileAccessFailure> resolveAuthorizedPath(
      std::string_view path) const;
  // The icon as PNG.
  std::expected<ConversationSchemeResponse, MacOSConversationAttachmentFileAccessFailure> loadIcon(
      std::string_view url) const;
  static int errorCode(const MacOSConversationAttachmentFileAccessFailure& failure);

 private:
  ConversationAuthorizedPaths authorizedPaths_;
};

}  // namespace wayfern
