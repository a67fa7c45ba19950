#pragma once
// The receipt the application keeps beside every host manifest it installs: it names the manifest's path
// and the SHA-256 of its exact bytes, so a manifest is the application's to replace or remove only while
// its bytes are still the ones the receipt binds.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog_identity.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest.hpp"

namespace wayfern {

struct CorvaneZurireviNativeMessagingOwnershipReceipt {
  static constexpr std::int64_t kSchemaVersion = 1;

  std::int64_t schemaVersion = kSchemaVersion;
  std::string installationID;
  std::string manifestPath;
  std::string manifestSHA256;
  std::string hostName;
  CorvaneZurireviExtensionCatalogIdentity catalogIdentity = CorvaneZurireviExtensionCatalogIdentity::developmentTest;
  std::string origin;
  std::string hostExecutablePath;

  using Failure = CorvaneZurireviNativeMessagingManifestFailure;

  // The receipt of an installation of `manifest`, whose encoding is `manifestBytes`, at `manifestPath`.
  static CorvaneZurireviNativeMessagingOwnershipReceipt binding(const CorvaneZurireviNativeMessagingManifest& manifest,
                                                                std::string_view manifestBytes,
                                                                std::string installationID,
                                                                std::string manifestPath,
                                                                CorvaneZurireviExtensionCatalogIdentity identity,
                                                                std::string origin);

  // The decoded receipt when it binds these manifest bytes at `manifestPath`: both decode, the manifest
  // is valid for the receipt's catalog identity, and every field of the receipt agrees with it. A digest
  // that differs is `foreignManifestConflict` (someone else changed the manifest); other disagreements
  // are `ownershipReceiptInvalid` with the field's reason.
  static std::expected<CorvaneZurireviNativeMessagingOwnershipReceipt, Failure> validatedBinding(
      std::string_view manifestBytes, std::string_view receiptBytes, std::string_view manifestPath);

  friend bool operator==(const CorvaneZurireviNativeMessagingOwnershipReceipt&,
                         const CorvaneZurireviNativeMessagingOwnershipReceipt&) = default;
};

// True for a UUID in canonical form with lowercase hexadecimal digits.
bool isLowercaseCanonicalUUID(std::string_view text);

std::expected<std::string, CorvaneZurireviNativeMessagingManifestFailure> encodeOwnershipReceipt(
    const CorvaneZurireviNativeMessagingOwnershipReceipt& receipt);
std::expected<CorvaneZurireviNativeMessagingOwnershipReceipt, CorvaneZurireviNativeMessagingManifestFailure>
decodeOwnershipReceipt(std::string_view bytes);

}  // namespace wayfern
