#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_ownership_receipt.hpp"

#include <utility>

#include "app/browser_integration/native_messaging/native_messaging_json.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_record.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD(CorvaneZurireviNativeMessagingOwnershipReceipt, schemaVersion, installationID, manifestPath,
                       manifestSHA256, hostName, catalogIdentity, origin, hostExecutablePath)

namespace {

using Receipt = CorvaneZurireviNativeMessagingOwnershipReceipt;
using Failure = CorvaneZurireviNativeMessagingManifestFailure;
using Manifest = CorvaneZurireviNativeMessagingManifest;

}  // namespace

bool isLowercaseCanonicalUUID(std::string_view text) {
  const auto uuid = foundation::Uuid::parse(text);
  return uuid && uuid->lowercaseText() == text;
}

Receipt Receipt::binding(const Manifest& manifest, std::string_view manifestBytes, std::string installationID,
                         std::string manifestPath, CorvaneZurireviExtensionCatalogIdentity identity,
                         std::string origin) {
  return Receipt{kSchemaVersion,
                 std::move(installationID),
                 std::move(manifestPath),
                 foundation::sha256Hex(manifestBytes),
                 std::string(Manifest::kHostName),
                 identity,
                 std::move(origin),
                 manifest.path};
}

std::expected<Receipt, Failure> Receipt::validatedBinding(std::string_view manifestBytes,
                                                          std::string_view receiptBytes,
                                                          std::string_view manifestPath) {
  auto manifest = decodeManifest(manifestBytes);
  if (!manifest) return std::unexpected(std::move(manifest).error());
  auto receipt = decodeOwnershipReceipt(receiptBytes);
  if (!receipt) return std::unexpected(std::move(receipt).error());
  if (auto valid = Manifest::validateForCatalogIdentity(*manifest, receipt->catalogIdentity); !valid) {
    return std::unexpected(std::move(valid).error());
  }
  const auto invalid = [](const char* reason) { return std::unexpected(Failure::ownershipReceiptInvalid(reason)); };
  if (receipt->schemaVersion != kSchemaVersion) return invalid("schema-version");
  if (!isLowercaseCanonicalUUID(receipt->installationID)) return invalid("installation-id");
  if (receipt->manifestPath != manifestPath) return invalid("manifest-path");
  if (receipt->manifestSHA256 != foundation::sha256Hex(manifestBytes)) {
    return std::unexpected(Failure::foreignManifestConflict(std::string(manifestPath)));
  }
  if (receipt->hostName != manifest->name || manifest->name != Manifest::kHostName) return invalid("host-name");
  if (manifest->allowedOrigins.empty() || manifest->allowedOrigins.front() != receipt->origin) return invalid("origin");
  if (receipt->hostExecutablePath != manifest->path) return invalid("host-path");
  return std::move(*receipt);
}

std::expected<std::string, Failure> encodeOwnershipReceipt(const Receipt& receipt) {
  auto text = native_messaging_json::write(toJSON(receipt));
  if (!text) return std::unexpected(Failure::ownershipReceiptEncodingFailed());
  return std::move(*text);
}

std::expected<Receipt, Failure> decodeOwnershipReceipt(std::string_view bytes) {
  auto json = native_messaging_json::readObject(bytes);
  if (!json) return std::unexpected(Failure::ownershipReceiptDecodingFailed());
  auto receipt = foundation::decodeJSON<Receipt>(*json);
  if (!receipt) return std::unexpected(Failure::ownershipReceiptDecodingFailed());
  return std::move(*receipt);
}

}  // namespace wayfern
