#pragma once
// Why recording the files a person allowed the browser to upload failed.
#include <cstdint>
#include <optional>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ConversationBrowserUploadAuthorizationFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    directoryUnavailable,  // carries `errorNumber`
    recordWriteFailed,     // carries `errorNumber`
    invalidRequest,
    invalidSelection,
    directoryInvalid
  );
  Case kind = Case::invalidRequest;
  std::optional<std::int32_t> errorNumber;
  friend bool operator==(const ConversationBrowserUploadAuthorizationFailure&,
                         const ConversationBrowserUploadAuthorizationFailure&) = default;
};

}  // namespace wayfern
