#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest.hpp"

#include <gtest/gtest.h>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"

namespace wayfern {
namespace {

using Manifest = CorvaneZurireviNativeMessagingManifest;
using ManifestFailure = CorvaneZurireviNativeMessagingManifestFailure;
using Identity = CorvaneZurireviExtensionCatalogIdentity;

const std::string kHostPath = "/opt/Corvane Talvo/Contents/Helpers/corvane-talvo-corvane-operator-native-host";
const std::string kEarlierHostPath = "/opt/Dursa Bar/Contents/Helpers/dursa-bar-corvane-operator-native-host";

std::string originOf(const std::string& id) { return "chrome-extension://" + id + "/"; }
std::string productionOrigin() { return originOf(CorvaneZurireviExtensionIdentifiers::ofBuild().production); }

Manifest desired() { return Manifest::make(kHostPath, productionOrigin()).value(); }

TEST(CorvaneZurireviNativeMessagingManifest, HostExecutablePathsMustBeStandardAbsolutePathsOfTheHost) {
  struct Case {
    std::string path;
    bool valid;
  };
  const Case cases[] = {
      {kHostPath, true},
      {"/corvane-talvo-corvane-operator-native-host", true},
      {"relative/corvane-talvo-corvane-operator-native-host", false},
      {"", false},
      {"/opt/x/../Helpers/corvane-talvo-corvane-operator-native-host", false},
      {"/opt/./Helpers/corvane-talvo-corvane-operator-native-host", false},
      {"/opt//Helpers/corvane-talvo-corvane-operator-native-host", false},
      {"/opt/Helpers/corvane-talvo-corvane-operator-native-host/", false},
      {"~/Helpers/corvane-talvo-corvane-operator-native-host", false},
      {"/home/u~/corvane-talvo-corvane-operator-native-host", false},
      {std::string("/opt/a\0b/corvane-talvo-corvane-operator-native-host", 51), false},
      {"/opt/Helpers/corvane-talvo-corvane-operator-native-host.sh", false},
      {"/opt/Helpers/dursa-bar-corvane-operator-native-host", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto path = Manifest::validatedHostExecutablePath(c.path, Manifest::kHostExecutableFileName);
    if (c.valid) {
      EXPECT_EQ(path.value(), c.path);
    } else {
      ASSERT_FALSE(path);
      EXPECT_EQ(path.error(), ManifestFailure::invalidHostExecutablePath(c.path));
      EXPECT_EQ(Manifest::make(c.path, productionOrigin()).error(), path.error());
    }
  }
}

TEST(CorvaneZurireviNativeMessagingManifest, ValidateReportsTheFirstRuleBroken) {
  const std::string origin = productionOrigin();
  struct Case {
    const char* name;
    std::function<void(Manifest&)> change;
    bool acceptEarlier;
    std::optional<ManifestFailure> failure;
  };
  const Case cases[] = {
      {"as made", [](Manifest&) {}, false, std::nullopt},
      {"as made, tolerant", [](Manifest&) {}, true, std::nullopt},
      {"legacy host name", [](Manifest& m) { m.name = "com.corvane.zurirevi.wayfern"; }, true,
       ManifestFailure::invalidHostName("com.corvane.zurirevi.wayfern")},
      {"name before description", [](Manifest& m) { m.name = "x"; m.description = "y"; }, false,
       ManifestFailure::invalidHostName("x")},
      {"earlier description refused", [](Manifest& m) { m.description = std::string(Manifest::kEarlierDescription); },
       false, ManifestFailure::invalidDescription(std::string(Manifest::kEarlierDescription))},
      {"earlier description needs the earlier file name",
       [](Manifest& m) { m.description = std::string(Manifest::kEarlierDescription); }, true,
       ManifestFailure::invalidHostExecutablePath(kHostPath)},
      {"earlier manifest, tolerant",
       [](Manifest& m) {
         m.description = std::string(Manifest::kEarlierDescription);
         m.path = kEarlierHostPath;
       },
       true, std::nullopt},
      {"other description", [](Manifest& m) { m.description = "Host"; }, true, ManifestFailure::invalidDescription("Host")},
      {"other transport", [](Manifest& m) { m.type = "socket"; }, false, ManifestFailure::invalidTransportType("socket")},
      {"earlier file name under the current description", [](Manifest& m) { m.path = kEarlierHostPath; }, true,
       ManifestFailure::invalidHostExecutablePath(kEarlierHostPath)},
      {"no origin", [](Manifest& m) { m.allowedOrigins.clear(); }, false, ManifestFailure::invalidAllowedOrigins({})},
      {"two valid origins", [&](Manifest& m) { m.allowedOrigins.push_back(originOf(std::string(32, 'a'))); }, false,
       ManifestFailure::invalidAllowedOrigins({origin, originOf(std::string(32, 'a'))})},
      {"wildcard origin", [](Manifest& m) { m.allowedOrigins = {"chrome-extension://*/"}; }, false,
       ManifestFailure::wildcardOriginForbidden("chrome-extension://*/")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Manifest manifest = desired();
    c.change(manifest);
    auto valid = Manifest::validate(manifest, c.acceptEarlier);
    if (c.failure) {
      ASSERT_FALSE(valid);
      EXPECT_EQ(valid.error(), *c.failure);
    } else {
      EXPECT_TRUE(valid) << valid.error().describe();
    }
  }
}

TEST(CorvaneZurireviNativeMessagingManifest, ValidateForCatalogIdentityChecksTheOriginsListing) {
  const auto& ids = CorvaneZurireviExtensionIdentifiers::ofBuild();
  struct Case {
    std::string id;
    Identity identity;
    std::optional<ManifestFailure::Case> failure;
  };
  const Case cases[] = {
      {ids.production, Identity::chromeWebStoreProduction, std::nullopt},
      {ids.developmentTest, Identity::developmentTest, std::nullopt},
      {ids.production, Identity::developmentTest, ManifestFailure::Case::catalogExtensionIDMismatch},
      {ids.developmentTest, Identity::chromeWebStoreProduction,
       ManifestFailure::Case::productionOriginUsesDevelopmentTestExtensionID},
      {std::string(32, 'a'), Identity::chromeWebStoreProduction, ManifestFailure::Case::catalogExtensionIDMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto valid = Manifest::validateForCatalogIdentity(Manifest::make(kHostPath, originOf(c.id)).value(), c.identity);
    if (c.failure) {
      ASSERT_FALSE(valid);
      EXPECT_EQ(valid.error().kind(), *c.failure);
    } else {
      EXPECT_TRUE(valid);
    }
  }
}

TEST(CorvaneZurireviNativeMessagingManifest, EncodesTheSameBytesEveryTimeWithSortedKeysAndPlainSlashes) {
  const std::string expected = R"({"allowed_origins":[")" + productionOrigin() +
                               R"("],"description":"Corvane Talvo Corvane Zurirevi Native Messaging Host",)"
                               R"("name":"com.corvane.zurirevi.dursabar","path":")" +
                               kHostPath + R"(","type":"stdio"})";
  EXPECT_EQ(encodeManifest(desired()).value(), expected);
  EXPECT_EQ(encodeManifest(desired()).value(), encodeManifest(desired()).value());
  EXPECT_EQ(decodeManifest(expected).value(), desired());
}

TEST(CorvaneZurireviNativeMessagingManifest, EncodingLongerThanTheLimitIsRefused) {
  Manifest manifest = desired();
  const std::size_t fixed = encodeManifest(manifest).value().size() - manifest.path.size();
  for (const auto& [total, fits] : {std::pair{std::size_t{65536}, true}, std::pair{std::size_t{65537}, false}}) {
    manifest.path = "/" + std::string(total - fixed - 1, 'x');
    auto bytes = encodeManifest(manifest);
    EXPECT_EQ(bytes.has_value(), fits) << total;
    if (fits) EXPECT_EQ(bytes->size(), total);
    else EXPECT_EQ(bytes.error(), ManifestFailure::manifestEncodingFailed());
  }
}

TEST(CorvaneZurireviNativeMessagingManifest, DecodingNeedsEveryKeyWithItsTypeAndIgnoresOthers) {
  const std::string base = encodeManifest(desired()).value();
  EXPECT_EQ(decodeManifest(R"({"extra":1,)" + base.substr(1)).value(), desired());
  const std::string invalid[] = {
      "",
      "[]",
      "\"text\"",
      base.substr(0, base.size() - 1),
      R"({"allowed_origins":"x","description":"d","name":"n","path":"p","type":"t"})",
      R"({"allowed_origins":[1],"description":"d","name":"n","path":"p","type":"t"})",
      R"({"allowed_origins":[],"description":"d","name":"n","path":"p"})",
      R"({"allowed_origins":[],"description":"d","name":"n","path":null,"type":"t"})",
      R"({"allowed_origins":[],"description":"d","name":"n","name":"n","path":"p","type":"t"})",
  };
  for (const auto& text : invalid) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decodeManifest(text).error(), ManifestFailure::manifestDecodingFailed());
  }
}

TEST(CorvaneZurireviNativeMessagingManifestFailure, EveryCaseHasItsCode) {
  const std::pair<ManifestFailure, const char*> cases[] = {
      {ManifestFailure::invalidExtensionID("x"), "nativeMessagingOriginInvalid"},
      {ManifestFailure::originDoesNotMatchCatalog({"a", {"b"}}), "nativeMessagingOriginInvalid"},
      {ManifestFailure::productionOriginUsesDevelopmentTestExtensionID(), "nativeMessagingOriginInvalid"},
      {ManifestFailure::invalidHostName("x"), "nativeMessagingHostInvalid"},
      {ManifestFailure::invalidHostExecutablePath("x"), "nativeMessagingHostInvalid"},
      {ManifestFailure::invalidDestinationPath("x"), "nativeMessagingDestinationInvalid"},
      {ManifestFailure::invalidOwnershipDirectoryPath("x"), "nativeMessagingDestinationInvalid"},
      {ManifestFailure::destinationFilenameMismatch({"a", "b"}), "nativeMessagingDestinationInvalid"},
      {ManifestFailure::directoryUnavailable({"/d", "lstat", 2}), "nativeMessagingDirectoryUnavailable"},
      {ManifestFailure::directorySecurityViolation({"/d", "owner"}), "nativeMessagingDirectorySecurityViolation"},
      {ManifestFailure::fileUnavailable({"/f", "read", 5}), "nativeMessagingFileUnavailable"},
      {ManifestFailure::fileSecurityViolation({"/f", "size"}), "nativeMessagingFileSecurityViolation"},
      {ManifestFailure::ownershipReceiptInvalid("origin"), "nativeMessagingOwnershipReceiptInvalid"},
      {ManifestFailure::ownershipReceiptEncodingFailed(), "nativeMessagingOwnershipReceiptInvalid"},
      {ManifestFailure::ownershipReceiptDecodingFailed(), "nativeMessagingOwnershipReceiptInvalid"},
      {ManifestFailure::foreignManifestConflict("/m"), "nativeMessagingForeignManifestConflict"},
      {ManifestFailure::orphanedOwnershipReceipt("/r"), "nativeMessagingOrphanedOwnershipReceipt"},
      {ManifestFailure::atomicWriteFailed({"/f", "verify", 5}), "nativeMessagingAtomicWriteFailed"},
      {ManifestFailure::removalFailed({"/f", 2}), "nativeMessagingRemovalFailed"},
      {ManifestFailure::rollbackFailed({"/f", 2}), "nativeMessagingRollbackFailed"},
      {ManifestFailure::manifestEncodingFailed(), "nativeMessagingManifestInvalid"},
      {ManifestFailure::manifestDecodingFailed(), "nativeMessagingManifestInvalid"},
  };
  for (const auto& [failure, code] : cases) {
    SCOPED_TRACE(failure.describe());
    EXPECT_EQ(failure.code(), code);
  }
}

}  // namespace
}  // namespace wayfern
