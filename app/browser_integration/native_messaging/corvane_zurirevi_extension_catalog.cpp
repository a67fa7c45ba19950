#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"

#include <algorithm>
#include <utility>

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

using Failure = CorvaneZurireviNativeMessagingManifestFailure;

constexpr std::string_view kOriginPrefix = "chrome-extension://";
constexpr std::size_t kExtensionIDLength = 32;
constexpr std::size_t kOriginLength = kOriginPrefix.size() + kExtensionIDLength + 1;

constexpr foundation::StringEnumTable<CorvaneZurireviExtensionCatalogIdentity, 2> kRawValues = {{
    {CorvaneZurireviExtensionCatalogIdentity::developmentTest, "development-test"},
    {CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction, "chrome-web-store-production"},
}};

}  // namespace

std::string_view rawValue(CorvaneZurireviExtensionCatalogIdentity identity) {
  return foundation::enumToString(kRawValues, identity);
}

std::optional<CorvaneZurireviExtensionCatalogIdentity> extensionCatalogIdentityFromRawValue(std::string_view text) {
  return foundation::enumFromString(kRawValues, text);
}

foundation::Json toJSON(CorvaneZurireviExtensionCatalogIdentity identity) { return foundation::Json(rawValue(identity)); }

foundation::Decoded<CorvaneZurireviExtensionCatalogIdentity> fromJSON(
    const foundation::Json& json, foundation::JsonTag<CorvaneZurireviExtensionCatalogIdentity>) {
  return foundation::decodeStringEnum(json, kRawValues, "CorvaneZurireviExtensionCatalogIdentity");
}

const CorvaneZurireviExtensionIdentifiers& CorvaneZurireviExtensionIdentifiers::ofBuild() {
  static const CorvaneZurireviExtensionIdentifiers identifiers{CT_EXTENSION_DEVELOPMENT_TEST_ID,
                                                               CT_EXTENSION_PRODUCTION_ID};
  return identifiers;
}

const std::string& CorvaneZurireviExtensionIdentifiers::of(CorvaneZurireviExtensionCatalogIdentity identity) const {
  return identity == CorvaneZurireviExtensionCatalogIdentity::developmentTest ? developmentTest : production;
}

bool isWellFormedExtensionID(std::string_view text) {
  return text.size() == kExtensionIDLength && std::ranges::all_of(text, [](char c) { return c >= 'a' && c <= 'p'; });
}

CorvaneZurireviExtensionCatalog::CorvaneZurireviExtensionCatalog(CorvaneZurireviExtensionCatalogIdentity identity,
                                                                 std::string extensionID)
    : identity_(identity), extensionID_(std::move(extensionID)) {
  origin_ = std::string(kOriginPrefix) + extensionID_ + "/";
}

std::expected<CorvaneZurireviExtensionCatalog, Failure> CorvaneZurireviExtensionCatalog::makeCatalog(
    CorvaneZurireviExtensionCatalogIdentity identity, std::string_view extensionID,
    const CorvaneZurireviExtensionIdentifiers& identifiers) {
  if (!isWellFormedExtensionID(extensionID)) return std::unexpected(Failure::invalidExtensionID(std::string(extensionID)));
  if (identity == CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction &&
      extensionID == identifiers.developmentTest) {
    return std::unexpected(Failure::productionOriginUsesDevelopmentTestExtensionID());
  }
  const std::string& expected = identifiers.of(identity);
  if (extensionID != expected) {
    return std::unexpected(
        Failure::catalogExtensionIDMismatch({identity, expected, std::string(extensionID)}));
  }
  return CorvaneZurireviExtensionCatalog(identity, std::string(extensionID));
}

std::expected<std::string, Failure> CorvaneZurireviExtensionCatalog::extensionIDFromOrigin(std::string_view origin) {
  const bool wellFormed = origin.starts_with(kOriginPrefix) && origin.ends_with("/") &&
                          origin.find('*') == std::string_view::npos && origin.size() == kOriginLength;
  if (wellFormed) {
    const auto identifier = origin.substr(kOriginPrefix.size(), kExtensionIDLength);
    if (isWellFormedExtensionID(identifier)) return std::string(identifier);
    return std::unexpected(Failure::invalidOrigin(std::string(origin)));
  }
  if (origin.find('*') != std::string_view::npos) return std::unexpected(Failure::wildcardOriginForbidden(std::string(origin)));
  return std::unexpected(Failure::invalidOrigin(std::string(origin)));
}

}  // namespace wayfern
