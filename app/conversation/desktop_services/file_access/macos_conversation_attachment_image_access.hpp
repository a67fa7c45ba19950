#pragma once
// The "corvane-talvo-attachment-image" scheme of a conversation web view: the bytes of a local image
// whose path was authorised on this handler, at "corvane-talvo-attachment-image://media/<path token>".
// The file is opened without following a final symbolic link; it must be a regular file of 1 byte to
// 16 MiB that decodes as an image of at most 100,000,000 pixels. Main thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversation/desktop_services/file_access/conversation_authorized_paths.hpp"
#include "app/conversation/desktop_services/file_access/conversation_scheme_response.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSConversationAttachmentImageAccessFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    fileUnavailable,  // carries `errorNumber`
    fileReadFailed,   // carries `errorNumber`
    invalidRequest,
    invalidToken,
    pathNotAuthorized,
    fileIdentityMismatch,
    fileTooLarge,
    invalidImage,
    imageDimensionsUnsupported
  );
  Case kind = Case::invalidRequest;
  std::optional<std::int32_t> errorNumber;
  friend bool operator==(const MacOSConversationAttachmentImageAccessFailure&,
                         const MacOSConversationAttachmentImageAccessFailure&) = default;
};

class MacOSConversationAttachmentImageAccess {
 public:
  static constexpr std::string_view kScheme = "corvane-talvo-attachment-image";
  static constexpr std::string_view kErrorDomain = "CorvaneTalvoAttachmentImage";
  static constexpr std::size_t kMaximumImageBytes = 16'777'216;
  static constexpr std::int64_t kMaximumPixels = 100'000'000;

  void authorize(const std::vector<std::string>& paths) { authorizedPaths_.authorize(paths); }
  // The image's media type and bytes.
  std::expected<ConversationSchemeResponse, MacOSConversationAttachmentImageAccessFailure> loadImage(
      std::string_view url) const;
  static int errorCode(const MacOSConversationAttachmentImageAccessFailure& failure);

 private:
  ConversationAuthorizedPaths authorizedPaths_;
};

}  // namespace wayfern
