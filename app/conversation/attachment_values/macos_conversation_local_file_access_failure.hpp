#pragma once
// Why inspecting or opening a local file named in a conversation failed.
#include <cstdint>
#include <optional>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSConversationLocalFileAccessFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    fileUnavailable,  // carries `errorNumber`
    invalidPath,
    invalidIconRequest,
    invalidIconToken,
    fileIdentityUnsupported,
    iconRenderingFailed,
    systemOpenRejected,
    invalidMenuRequest,
    clipboardWriteRejected
  );
  Case kind = Case::invalidPath;
  std::optional<std::int32_t> errorNumber;
  friend bool operator==(const MacOSConversationLocalFileAccessFailure&,
                         const MacOSConversationLocalFileAccessFailure&) = default;
};

}  // namespace wayfern
