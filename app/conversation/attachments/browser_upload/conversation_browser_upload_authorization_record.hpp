#pragma once
// The one-shot record naming the files a person chose for a browser upload. The browser program
// provider reads it by its token, once, and checks it against its own pending upload.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace wayfern {

struct ConversationBrowserUploadAuthorizationRecord {
  static constexpr std::int64_t kSchemaVersion = 1;
  static constexpr double kValiditySeconds = 300;
  static constexpr std::size_t kMaximumBytes = 262'144;

  std::int64_t schemaVersion = kSchemaVersion;
  std::string token;
  std::string resolutionID;
  std::string operationDigest;
  double issuedAt = 0;   // seconds since 1970
  double expiresAt = 0;  // issuedAt + 300
  std::vector<std::string> files;  // canonical paths, in the person's order
  friend bool operator==(const ConversationBrowserUploadAuthorizationRecord&,
                         const ConversationBrowserUploadAuthorizationRecord&) = default;
};

foundation::Json toJSON(const ConversationBrowserUploadAuthorizationRecord& record);
// Compact, keys ascending, "/" not escaped; nothing for a value JSON cannot carry (a non-finite time).
std::optional<std::string> encodeBrowserUploadAuthorizationRecord(const ConversationBrowserUploadAuthorizationRecord& record);
// The seven keys with their types; nothing for anything else.
std::optional<ConversationBrowserUploadAuthorizationRecord> decodeBrowserUploadAuthorizationRecord(std::string_view text);

// A UUID written in its canonical lower-case form, exactly.
bool isLowercaseCanonicalUuid(std::string_view text);

}  // namespace wayfern
