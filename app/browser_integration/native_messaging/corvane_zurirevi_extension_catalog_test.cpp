#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"

#include <gtest/gtest.h>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

using Catalog = CorvaneZurireviExtensionCatalog;
using Identity = CorvaneZurireviExtensionCatalogIdentity;
using ManifestFailure = CorvaneZurireviNativeMessagingManifestFailure;

const CorvaneZurireviExtensionIdentifiers kIdentifiers{"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
                                                       "pppppppppppppppppppppppppppppppp"};

TEST(CorvaneZurireviExtensionCatalog, MakeCatalogChecksTheIdentifierAndItsIdentity) {
  struct Case {
    const char* name;
    Identity identity;
    std::string identifier;
    std::optional<ManifestFailure> failure;
  };
  const std::string production = kIdentifiers.production;
  const std::string development = kIdentifiers.developmentTest;
  const Case cases[] = {
      {"production", Identity::chromeWebStoreProduction, production, std::nullopt},
      {"development test", Identity::developmentTest, development, std::nullopt},
      {"31 letters", Identity::chromeWebStoreProduction, production.substr(1), ManifestFailure::invalidExtensionID(production.substr(1))},
      {"33 letters", Identity::chromeWebStoreProduction, production + "p", ManifestFailure::invalidExtensionID(production + "p")},
      {"upper case", Identity::chromeWebStoreProduction, "P" + production.substr(1),
       ManifestFailure::invalidExtensionID("P" + production.substr(1))},
      {"letter q", Identity::chromeWebStoreProduction, "q" + production.substr(1),
       ManifestFailure::invalidExtensionID("q" + production.substr(1))},
      {"digit", Identity::chromeWebStoreProduction, "0" + production.substr(1),
       ManifestFailure::invalidExtensionID("0" + production.substr(1))},
      {"development id as production", Identity::chromeWebStoreProduction, development,
       ManifestFailure::productionOriginUsesDevelopmentTestExtensionID()},
      {"production id as development", Identity::developmentTest, production,
       ManifestFailure::catalogExtensionIDMismatch({Identity::developmentTest, development, production})},
      {"another id", Identity::chromeWebStoreProduction, std::string(32, 'c'),
       ManifestFailure::catalogExtensionIDMismatch({Identity::chromeWebStoreProduction, production, std::string(32, 'c')})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto catalog = Catalog::makeCatalog(c.identity, c.identifier, kIdentifiers);
    if (c.failure) {
      ASSERT_FALSE(catalog);
      EXPECT_EQ(catalog.error(), *c.failure);
      EXPECT_EQ(catalog.error().code(), "nativeMessagingOriginInvalid");
      continue;
    }
    ASSERT_TRUE(catalog) << catalog.error().describe();
    EXPECT_EQ(catalog->identity(), c.identity);
    EXPECT_EQ(catalog->extensionID(), c.identifier);
    EXPECT_EQ(catalog->origin(), "chrome-extension://" + c.identifier + "/");
    EXPECT_EQ(catalog->origin().size(), 52u);
  }
}

TEST(CorvaneZurireviExtensionCatalog, ExtensionIDFromOriginTakesOnlyTheExactForm) {
  const std::string id(32, 'k');
  struct Case {
    std::string origin;
    std::optional<ManifestFailure::Case> failure;
  };
  const Case cases[] = {
      {"chrome-extension://" + id + "/", std::nullopt},
      {"chrome-extension://*/", ManifestFailure::Case::wildcardOriginForbidden},
      {"chrome-extension://" + id.substr(1) + "*/", ManifestFailure::Case::wildcardOriginForbidden},
      {"*", ManifestFailure::Case::wildcardOriginForbidden},
      {"chrome-extension://" + id, ManifestFailure::Case::invalidOrigin},
      {"chrome-extension://" + id.substr(1) + "Q/", ManifestFailure::Case::invalidOrigin},
      {"chrome-extension://" + id.substr(1) + "//", ManifestFailure::Case::invalidOrigin},
      {"chrome-extension://" + id + "k/", ManifestFailure::Case::invalidOrigin},
      {"https://" + id + "/", ManifestFailure::Case::invalidOrigin},
      {"CHROME-EXTENSION://" + id + "/", ManifestFailure::Case::invalidOrigin},
      {"", ManifestFailure::Case::invalidOrigin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    auto identifier = Catalog::extensionIDFromOrigin(c.origin);
    if (!c.failure) {
      EXPECT_EQ(identifier.value(), id);
      continue;
    }
    ASSERT_FALSE(identifier);
    EXPECT_EQ(identifier.error().kind(), *c.failure);
    EXPECT_EQ(std::get<std::string>(identifier.error().payload()), c.origin);
  }
}

TEST(CorvaneZurireviExtensionCatalog, TheBuildsProductionIDIsTheStandInExtensionsID) {
  // Chrome derives an unpacked extension's id from its manifest key: the first 32 hex digits of the
  // key's SHA-256, each written as a letter "a" to "p".
  const auto manifestPath = std::filesystem::path(foundation::testing::buildPath("STAND_IN_BROWSER_EXTENSION")) /
                            "manifest.json";
  const auto manifest = foundation::readJson(foundation::testing::readTestFile(manifestPath));
  ASSERT_TRUE(manifest);
  const auto key = foundation::base64Decode(*manifest->findString("key"));
  ASSERT_TRUE(key);
  std::string id;
  for (char digit : foundation::sha256Hex(*key).substr(0, 32)) {
    id += static_cast<char>('a' + (digit <= '9' ? digit - '0' : digit - 'a' + 10));
  }
  EXPECT_EQ(CorvaneZurireviExtensionIdentifiers::ofBuild().production, id);
  EXPECT_TRUE(Catalog::makeCatalog(Identity::chromeWebStoreProduction, id));
  EXPECT_NE(CorvaneZurireviExtensionIdentifiers::ofBuild().developmentTest, id);
}

TEST(CorvaneZurireviExtensionCatalogIdentity, CodesAsItsRawString) {
  for (const auto& [identity, text] : {std::pair{Identity::developmentTest, "\"development-test\""},
                                       std::pair{Identity::chromeWebStoreProduction, "\"chrome-web-store-production\""}}) {
    EXPECT_EQ(foundation::writeJson(toJSON(identity)).value(), text);
    EXPECT_EQ(foundation::decodeJSON<Identity>(foundation::readJson(text).value()).value(), identity);
  }
  EXPECT_FALSE(foundation::decodeJSON<Identity>(foundation::readJson("\"developmentTest\"").value()));
}

}  // namespace
}  // namespace wayfern
