#pragma once
// Which listing of the browser extension the integration expects: the development-test extension or the
// one listed in the Chrome Web Store. Stored as its raw string.
#include <optional>
#include <string_view>

#include "foundation/json/json_coding.hpp"

namespace wayfern {

enum class CorvaneZurireviExtensionCatalogIdentity { developmentTest, chromeWebStoreProduction };

// "development-test" or "chrome-web-store-production".
std::string_view rawValue(CorvaneZurireviExtensionCatalogIdentity identity);
std::optional<CorvaneZurireviExtensionCatalogIdentity> extensionCatalogIdentityFromRawValue(std::string_view text);

foundation::Json toJSON(CorvaneZurireviExtensionCatalogIdentity identity);
foundation::Decoded<CorvaneZurireviExtensionCatalogIdentity> fromJSON(
    const foundation::Json& json, foundation::JsonTag<CorvaneZurireviExtensionCatalogIdentity>);

}  // namespace wayfern
