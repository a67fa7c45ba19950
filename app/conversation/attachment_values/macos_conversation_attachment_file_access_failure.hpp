#pragma once
// Why opening, or drawing the icon of, a file attached to a conversation failed.
#include <cstdint>
#include <optional>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSConversationAttachmentFileAccessFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    fileUnavailable,  // carries `errorNumber`
    invalidRequest,
    invalidToken,
    pathNotAuthorized,
    fileIdentityUnsupported,
    iconRenderingFailed,
    systemOpenRejected
  );
  Case kind = Case::invalidRequest;
  std::optional<std::int32_t> errorNumber;
  friend bool operator==(const MacOSConversationAttachmentFileAccessFailure&,
                         const MacOSConversationAttachmentFileAccessFailure&) = default;
};

}  // namespace wayfern
