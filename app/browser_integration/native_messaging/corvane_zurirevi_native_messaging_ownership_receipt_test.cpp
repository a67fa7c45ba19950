#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_ownership_receipt.hpp"

#include <gtest/gtest.h>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "foundation/crypto/sha256.hpp"

namespace wayfern {
namespace {

using Manifest = CorvaneZurireviNativeMessagingManifest;
using Receipt = CorvaneZurireviNativeMessagingOwnershipReceipt;
using ManifestFailure = CorvaneZurireviNativeMessagingManifestFailure;
using Identity = CorvaneZurireviExtensionCatalogIdentity;

const std::string kBoundHostPath = "/opt/Corvane Talvo/Contents/Helpers/corvane-talvo-corvane-operator-native-host";
const std::string kBoundManifestPath = "/home/u/.config/chromium/NativeMessagingHosts/com.corvane.zurirevi.dursabar.json";
const std::string kInstallationID = "0f8e1c3a-5b2d-4e6f-9a7b-8c9d0e1f2a3b";

std::string origin() {
  return "chrome-extension://" + CorvaneZurireviExtensionIdentifiers::ofBuild().production + "/";
}

struct Registration {
  std::string manifestBytes;
  Receipt receipt;
};

Registration registration() {
  const Manifest manifest = Manifest::make(kBoundHostPath, origin()).value();
  std::string bytes = encodeManifest(manifest).value();
  Receipt receipt = Receipt::binding(manifest, bytes, kInstallationID, kBoundManifestPath,
                                     Identity::chromeWebStoreProduction, origin());
  return {std::move(bytes), std::move(receipt)};
}

TEST(CorvaneZurireviNativeMessagingOwnershipReceipt, EncodesSortedKeysWithTheBareSchemaNumber) {
  const auto [bytes, receipt] = registration();
  EXPECT_EQ(encodeOwnershipReceipt(receipt).value(),
            R"({"catalogIdentity":"chrome-web-store-production","hostExecutablePath":")" + kBoundHostPath +
                R"(","hostName":"com.corvane.zurirevi.dursabar","installationID":")" + kInstallationID +
                R"(","manifestPath":")" + kBoundManifestPath + R"(","manifestSHA256":")" + foundation::sha256Hex(bytes) +
                R"(","origin":")" + origin() + R"(","schemaVersion":1})");
  EXPECT_EQ(decodeOwnershipReceipt(encodeOwnershipReceipt(receipt).value()).value(), receipt);
}

TEST(CorvaneZurireviNativeMessagingOwnershipReceipt, DecodingRefusesUnknownIdentitiesAndWrongTypes) {
  const std::string text = encodeOwnershipReceipt(registration().receipt).value();
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  const std::string invalid[] = {
      replaced("chrome-web-store-production", "store"),
      replaced("\"schemaVersion\":1", "\"schemaVersion\":\"1\""),
      replaced("\"schemaVersion\":1", "\"schemaVersion\":null"),
      replaced("\"origin\"", "\"originX\""),
      "[]",
  };
  for (const auto& bytes : invalid) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(decodeOwnershipReceipt(bytes).error(), ManifestFailure::ownershipReceiptDecodingFailed());
  }
}

TEST(CorvaneZurireviNativeMessagingOwnershipReceipt, ValidatedBindingChecksEveryFieldInOrder) {
  struct Case {
    const char* name;
    std::function<void(Registration&)> change;
    std::optional<ManifestFailure> failure;
  };
  const Case cases[] = {
      {"as written", [](Registration&) {}, std::nullopt},
      {"schema version 2", [](Registration& r) { r.receipt.schemaVersion = 2; }, ManifestFailure::ownershipReceiptInvalid("schema-version")},
      {"upper-case installation id",
       [](Registration& r) { r.receipt.installationID = "0F8E1C3A-5B2D-4E6F-9A7B-8C9D0E1F2A3B"; },
       ManifestFailure::ownershipReceiptInvalid("installation-id")},
      {"installation id without hyphens",
       [](Registration& r) { r.receipt.installationID = "0f8e1c3a5b2d4e6f9a7b8c9d0e1f2a3b"; },
       ManifestFailure::ownershipReceiptInvalid("installation-id")},
      {"other manifest path", [](Registration& r) { r.receipt.manifestPath += "x"; },
       ManifestFailure::ownershipReceiptInvalid("manifest-path")},
      {"manifest changed by one space", [](Registration& r) { r.manifestBytes += " "; },
       ManifestFailure::foreignManifestConflict(kBoundManifestPath)},
      {"digest checked before the host name",
       [](Registration& r) {
         r.receipt.manifestSHA256 = std::string(64, '0');
         r.receipt.hostName = "x";
       },
       ManifestFailure::foreignManifestConflict(kBoundManifestPath)},
      {"other host name", [](Registration& r) { r.receipt.hostName = "com.corvane.zurirevi.wayfern"; },
       ManifestFailure::ownershipReceiptInvalid("host-name")},
      {"other origin", [](Registration& r) { r.receipt.origin = "chrome-extension://" + std::string(32, 'a') + "/"; },
       ManifestFailure::ownershipReceiptInvalid("origin")},
      {"other host path", [](Registration& r) { r.receipt.hostExecutablePath = "/other"; },
       ManifestFailure::ownershipReceiptInvalid("host-path")},
      {"other listing", [](Registration& r) { r.receipt.catalogIdentity = Identity::developmentTest; },
       ManifestFailure::catalogExtensionIDMismatch({Identity::developmentTest,
                                             CorvaneZurireviExtensionIdentifiers::ofBuild().developmentTest,
                                             CorvaneZurireviExtensionIdentifiers::ofBuild().production})},
      {"manifest no JSON", [](Registration& r) { r.manifestBytes = "x"; }, ManifestFailure::manifestDecodingFailed()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registration r = registration();
    c.change(r);
    auto receipt = Receipt::validatedBinding(r.manifestBytes, encodeOwnershipReceipt(r.receipt).value(), kBoundManifestPath);
    if (c.failure) {
      ASSERT_FALSE(receipt);
      EXPECT_EQ(receipt.error(), *c.failure);
    } else {
      EXPECT_EQ(receipt.value(), r.receipt);
    }
  }
}

}  // namespace
}  // namespace wayfern
