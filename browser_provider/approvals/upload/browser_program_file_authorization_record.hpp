#pragma once
// What this program reads of an upload authorization record the main application wrote: the seven
// members it needs, each required with its type; other members are ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browser_provider {

struct BrowserProgramFileAuthorizationRecord {
  std::int64_t schemaVersion = 0;
  std::string token;
  std::string resolutionID;
  std::string operationDigest;
  double issuedAt = 0;   // seconds since 1970
  double expiresAt = 0;  // seconds since 1970
  std::vector<std::string> files;  // absolute paths, in the user's order
  friend bool operator==(const BrowserProgramFileAuthorizationRecord&,
                         const BrowserProgramFileAuthorizationRecord&) = default;
};

// Nothing for text that is not one JSON object with the seven members and their types.
std::optional<BrowserProgramFileAuthorizationRecord> decodeFileAuthorizationRecord(std::string_view bytes);

}  // namespace browser_provider
