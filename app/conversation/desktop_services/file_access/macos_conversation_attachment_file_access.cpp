#include "app/conversation/desktop_services/file_access/macos_conversation_attachment_file_access.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "app/conversation/desktop_services/file_access/conversation_file_access_url.hpp"
#include "app/conversation/desktop_services/file_access/conversation_file_icon.hpp"

namespace wayfern {
namespace {

using AttachmentFileFailure = MacOSConversationAttachmentFileAccessFailure;

std::unexpected<AttachmentFileFailure> attachmentFileRefusal(AttachmentFileFailure::Case kind) {
  return std::unexpected(AttachmentFileFailure{kind, std::nullopt});
}

}  // namespace

std::expected<std::string, AttachmentFileFailure> MacOSConversationAttachmentFileAccess::resolveAuthorizedPath(
    std::string_view path) const {
  if (!isConversationAbsolutePath(path)) return attachmentFileRefusal(AttachmentFileFailure::Case::invalidToken);
  std::string standardized = standardizeConversationFilePath(path);
  if (!authorizedPaths_.contains(standardized)) {
    return attachmentFileRefusal(AttachmentFileFailure::Case::pathNotAuthorized);
  }
  struct stat status {};
  if (::lstat(standardized.c_str(), &status) != 0) {
    return std::unexpected(AttachmentFileFailure{AttachmentFileFailure::Case::fileUnavailable, errno});
  }
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode)) {
    return attachmentFileRefusal(AttachmentFileFailure::Case::fileIdentityUnsupported);
  }
  return standardized;
}

std::expected<ConversationSchemeResponse, AttachmentFileFailure> MacOSConversationAttachmentFileAccess::loadIcon(
    std::string_view url) const {
  const auto token = conversationFileAccessURLComponent(url, kScheme, "icon");
  if (!token) return attachmentFileRefusal(AttachmentFileFailure::Case::invalidRequest);
  const auto path = decodeConversationPathToken(*token);
  if (!path) return attachmentFileRefusal(AttachmentFileFailure::Case::invalidToken);
  const auto resolved = resolveAuthorizedPath(*path);
  if (!resolved) return std::unexpected(resolved.error());
  auto png = renderConversationFileIconPNG(*resolved, kIconSide, kMaximumIconBytes);
  if (!png) return attachmentFileRefusal(AttachmentFileFailure::Case::iconRenderingFailed);
  return ConversationSchemeResponse{"image/png", std::move(*png)};
}

int MacOSConversationAttachmentFileAccess::errorCode(const AttachmentFileFailure& failure) {
  switch (failure.kind) {
    case AttachmentFileFailure::Case::invalidRequest: return 1;
    case AttachmentFileFailure::Case::invalidToken: return 2;
    case AttachmentFileFailure::Case::pathNotAuthorized: return 3;
    case AttachmentFileFailure::Case::fileUnavailable: return 4;
    case AttachmentFileFailure::Case::fileIdentityUnsupported: return 5;
    case AttachmentFileFailure::Case::iconRenderingFailed: return 6;
    case AttachmentFileFailure::Case::systemOpenRejected: return 7;
  }
  return 1;
}

}  // namespace wayfern
