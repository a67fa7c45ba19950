#pragma once
// The extension listing the integration expects: its identity, its 32-letter extension id and the
// "chrome-extension://<id>/" origin a host manifest allows. Only `makeCatalog` makes one, so every
// catalog holds a well-formed id that is the built-in id of its identity.
#include <expected>
#include <string>
#include <string_view>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog_identity.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest_failure.hpp"

namespace wayfern {

// The built-in extension id of each identity. Both are settings of the build (test and development
// builds take the stand-in extension's id as the production id); tests give their own. The production id
// is empty in a release build that was given none: no catalog of it can be made.
struct CorvaneZurireviExtensionIdentifiers {
  std::string developmentTest;
  std::string production;

  static const CorvaneZurireviExtensionIdentifiers& ofBuild();
  const std::string& of(CorvaneZurireviExtensionCatalogIdentity identity) const;
};

class CorvaneZurireviExtensionCatalog {
 public:
  static std::expected<CorvaneZurireviExtensionCatalog, CorvaneZurireviNativeMessagingManifestFailure> makeCatalog(
      CorvaneZurireviExtensionCatalogIdentity identity, std::string_view extensionID,
      const CorvaneZurireviExtensionIdentifiers& identifiers = CorvaneZurireviExtensionIdentifiers::ofBuild());

  // The 32-letter id an origin names; `wildcardOriginForbidden` or `invalidOrigin` otherwise.
  static std::expected<std::string, CorvaneZurireviNativeMessagingManifestFailure> extensionIDFromOrigin(
      std::string_view origin);

  CorvaneZurireviExtensionCatalogIdentity identity() const { return identity_; }
  const std::string& extensionID() const { return extensionID_; }
  const std::string& origin() const { return origin_; }

  friend bool operator==(const CorvaneZurireviExtensionCatalog&, const CorvaneZurireviExtensionCatalog&) = default;

 private:
  CorvaneZurireviExtensionCatalog(CorvaneZurireviExtensionCatalogIdentity identity, std::string extensionID);

  CorvaneZurireviExtensionCatalogIdentity identity_;
  std::string extensionID_;
  std::string origin_;
};

// 32 bytes, each one of the sixteen letters "a" to "p".
bool isWellFormedExtensionID(std::string_view text);

}  // namespace wayfern
