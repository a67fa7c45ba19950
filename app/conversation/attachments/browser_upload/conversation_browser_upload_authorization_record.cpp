#include "app/conversation/attachments/browser_upload/conversation_browser_upload_authorization_record.hpp"

#include <optional>

#include "foundation/json/json_text.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

namespace {

constexpr std::size_t kRecordReadDepth = 4;

std::optional<double> readSeconds(const foundation::Json& value) {
  if (const auto* number = value.ifNumber()) return *number;
  if (const auto* integer = value.ifInteger()) return static_cast<double>(*integer);
  if (const auto* natural = value.ifUnsignedInteger()) return static_cast<double>(*natural);
  return std::nullopt;
}

}  // namespace

bool isLowercaseCanonicalUuid(std::string_view text) {
  const auto uuid = foundation::Uuid::parse(text);
  return uuid && uuid->lowercaseText() == text;
}

foundation::Json toJSON(const ConversationBrowserUploadAuthorizationRecord& record) {
  foundation::JsonArray files;
  for (const auto& file : record.files) files.emplace_back(file);
  return foundation::JsonObject{{"schemaVersion", record.schemaVersion},
                                {"token", record.token},
                                {"resolutionID", record.resolutionID},
                                {"operationDigest", record.operationDigest},
                                {"issuedAt", record.issuedAt},
                                {"expiresAt", record.expiresAt},
                                {"files", std::move(files)}};
}

std::optional<std::string> encodeBrowserUploadAuthorizationRecord(const ConversationBrowserUploadAuthorizationRecord& record) {
  auto text = foundation::writeJson(toJSON(record), {.escapeSlash = false});
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::optional<ConversationBrowserUploadAuthorizationRecord> decodeBrowserUploadAuthorizationRecord(std::string_view text) {
  const auto json = foundation::readJson(text, {.maximumDepth = kRecordReadDepth, .allowScalarTopLevel = false});
  if (!json) return std::nullopt;
  const auto* object = json->ifObject();
  if (!object || object->size() != 7) return std::nullopt;
  ConversationBrowserUploadAuthorizationRecord record;
  const auto* version = json->find("schemaVersion");
  const auto* token = json->findString("token");
  const auto* resolution = json->findString("resolutionID");
  const auto* digest = json->findString("operationDigest");
  const auto* issued = json->find("issuedAt");
  const auto* expires = json->find("expiresAt");
  const auto* files = json->find("files");
  if (!version || !version->ifInteger() || !token || !resolution || !digest || !issued || !expires || !files ||
      !files->ifArray()) {
    return std::nullopt;
  }
  const auto issuedAt = readSeconds(*issued);
  const auto expiresAt = readSeconds(*expires);
  if (!issuedAt || !expiresAt) return std::nullopt;
  record.schemaVersion = *version->ifInteger();
  record.token = *token;
  record.resolutionID = *resolution;
  record.operationDigest = *digest;
  record.issuedAt = *issuedAt;
  record.expiresAt = *expiresAt;
  for (const auto& file : *files->ifArray()) {
    const auto* path = file.ifString();
    if (!path) return std::nullopt;
    record.files.push_back(*path);
  }
  return record;
}

}  // namespace wayfern
