#pragma once
// Why downloading a conversation link into the downloads folder failed; nothing was stored.
#include <cstdint>
#include <optional>

#include "app/shared_values/conversation_external_url.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ConversationLinkDownloadFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    externalURL,                    // carries `urlFailure`
    requestFailed,                  // carries `errorNumber`
    downloadsDirectoryUnavailable,  // carries `errorNumber`
    fileWriteFailed,                // carries `errorNumber`
    invalidResponse,
    downloadsDirectoryInvalid,
    destinationUnavailable
  );
  Case kind = Case::invalidResponse;
  std::optional<ConversationExternalURLOpenFailure> urlFailure;
  std::optional<std::int64_t> errorNumber;
  friend bool operator==(const ConversationLinkDownloadFailure&, const ConversationLinkDownloadFailure&) = default;
};

}  // namespace wayfern
