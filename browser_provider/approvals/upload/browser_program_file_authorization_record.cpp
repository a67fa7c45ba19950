#include "browser_provider/approvals/upload/browser_program_file_authorization_record.hpp"

#include "foundation/json/json_text.hpp"

namespace browser_provider {

namespace {

// The record is an object holding one array of strings.
constexpr std::size_t kRecordDepth = 2;

std::optional<std::int64_t> integerMember(const foundation::Json& record, std::string_view name) {
  const auto* member = record.find(name);
  if (!member) return std::nullopt;
  if (const auto* integer = member->ifInteger()) return *integer;
  // Above the signed range it can never be the version 1, but it is still an integer.
  if (member->ifUnsignedInteger()) return -1;
  return std::nullopt;
}

std::optional<double> secondsMember(const foundation::Json& record, std::string_view name) {
  const auto* member = record.find(name);
  if (!member) return std::nullopt;
  if (const auto* number = member->ifNumber()) return *number;
  if (const auto* integer = member->ifInteger()) return static_cast<double>(*integer);
  if (const auto* natural = member->ifUnsignedInteger()) return static_cast<double>(*natural);
  return std::nullopt;
}

}  // namespace

std::optional<BrowserProgramFileAuthorizationRecord> decodeFileAuthorizationRecord(std::string_view bytes) {
  const auto json = foundation::readJson(bytes, {.maximumDepth = kRecordDepth, .allowScalarTopLevel = false});
  if (!json || !json->ifObject()) return std::nullopt;
  const auto version = integerMember(*json, "schemaVersion");
  const auto* token = json->findString("token");
  const auto* resolutionID = json->findString("resolutionID");
  const auto* operationDigest = json->findString("operationDigest");
  const auto issuedAt = secondsMember(*json, "issuedAt");
  const auto expiresAt = secondsMember(*json, "expiresAt");
  const auto* files = json->find("files");
  if (!version || !token || !resolutionID || !operationDigest || !issuedAt || !expiresAt || !files ||
      !files->ifArray()) {
    return std::nullopt;
  }
  BrowserProgramFileAuthorizationRecord record{.schemaVersion = *version,
                                               .token = *token,
                                               .resolutionID = *resolutionID,
                                               .operationDigest = *operationDigest,
                                               .issuedAt = *issuedAt,
                                               .expiresAt = *expiresAt,
                                               .files = {}};
  for (const auto& file : *files->ifArray()) {
    const auto* path = file.ifString();
    if (!path) return std::nullopt;
    record.files.push_back(*path);
  }
  return record;
}

}  // namespace browser_provider
