#include "app/conversation/desktop_services/file_access/macos_conversation_attachment_image_access.hpp"

#include "app/conversation/desktop_services/file_access/conversation_file_access_url.hpp"
#include "app/conversation/desktop_services/file_access/conversation_image_probe.hpp"
#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {
namespace {

using ImageFailure = MacOSConversationAttachmentImageAccessFailure;

ImageFailure imageReadFailure(const foundation::FileReadFailure& failure) {
  using Kind = foundation::FileReadFailure::Kind;
  switch (failure.kind) {
    case Kind::notFound:
    case Kind::openFailed: return {ImageFailure::Case::fileUnavailable, failure.errorNumber};
    case Kind::notRegularFile: return {ImageFailure::Case::fileIdentityMismatch, std::nullopt};
    case Kind::tooLarge: return {ImageFailure::Case::fileTooLarge, std::nullopt};
    case Kind::readFailed: return {ImageFailure::Case::fileReadFailed, failure.errorNumber};
  }
  return {ImageFailure::Case::fileReadFailed, failure.errorNumber};
}

}  // namespace

std::expected<ConversationSchemeResponse, ImageFailure> MacOSConversationAttachmentImageAccess::loadImage(
    std::string_view url) const {
  const auto token = conversationFileAccessURLComponent(url, kScheme, "media");
  if (!token) return std::unexpected(ImageFailure{ImageFailure::Case::invalidRequest, std::nullopt});
  const auto path = decodeConversationPathToken(*token);
  if (!path) return std::unexpected(ImageFailure{ImageFailure::Case::invalidToken, std::nullopt});
  if (!authorizedPaths_.contains(*path)) {
    return std::unexpected(ImageFailure{ImageFailure::Case::pathNotAuthorized, std::nullopt});
  }
  auto contents = foundation::readRegularFile(standardizeConversationFilePath(*path), kMaximumImageBytes,
                                              foundation::SymbolicLinks::refuse);
  if (!contents) return std::unexpected(imageReadFailure(contents.error()));
  if (contents->bytes.empty()) return std::unexpected(ImageFailure{ImageFailure::Case::fileTooLarge, std::nullopt});
  if (static_cast<std::int64_t>(contents->bytes.size()) != static_cast<std::int64_t>(contents->status.st_size)) {
    return std::unexpected(ImageFailure{ImageFailure::Case::invalidImage, std::nullopt});
  }
  const auto probe = probeConversationImage(contents->bytes);
  if (!probe) return std::unexpected(ImageFailure{ImageFailure::Case::invalidImage, std::nullopt});
  if (probe->width < 1 || probe->height < 1 || probe->width > kMaximumPixels / probe->height) {
    return std::unexpected(ImageFailure{ImageFailure::Case::imageDimensionsUnsupported, std::nullopt});
  }
  return ConversationSchemeResponse{probe->mimeType, std::move(contents->bytes)};
}

int MacOSConversationAttachmentImageAccess::errorCode(const ImageFailure& failure) {
  switch (failure.kind) {
    case ImageFailure::Case::invalidRequest: return 1;
    case ImageFailure::Case::invalidToken: return 2;
    case ImageFailure::Case::pathNotAuthorized: return 3;
    case ImageFailure::Case::fileUnavailable: return 4;
    case ImageFailure::Case::fileIdentityMismatch: return 5;
    case ImageFailure::Case::fileTooLarge: return 6;
    case ImageFailure::Case::fileReadFailed: return 7;
    case ImageFailure::Case::invalidImage: return 8;
    case ImageFailure::Case::imageDimensionsUnsupported: return 9;
  }
  return 1;
}

}  // namespace wayfern
