#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest.hpp"

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "app/browser_integration/native_messaging/native_messaging_json.hpp"
#include "app/browser_integration/native_messaging/native_messaging_paths.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_KEYED(CorvaneZurireviNativeMessagingManifest, (name, "name"), (description, "description"),
                             (path, "path"), (type, "type"), (allowedOrigins, "allowed_origins"))

namespace {

using Manifest = CorvaneZurireviNativeMessagingManifest;
using Failure = CorvaneZurireviNativeMessagingManifestFailure;

}  // namespace

std::expected<std::string, Failure> Manifest::validatedHostExecutablePath(std::string_view path,
                                                                         std::string_view expectedFileName) {
  const bool valid = native_messaging_paths::isStandardizedAbsolutePath(path) &&
                     path.find('~') == std::string_view::npos &&
                     native_messaging_paths::lastComponent(path) == expectedFileName;
  if (!valid) return std::unexpected(Failure::invalidHostExecutablePath(std::string(path)));
  return std::string(path);
}

std::expected<Manifest, Failure> Manifest::make(std::string_view hostExecutablePath, std::string_view allowedOrigin) {
  auto path = validatedHostExecutablePath(hostExecutablePath, kHostExecutableFileName);
  if (!path) return std::unexpected(std::move(path).error());
  return Manifest{std::string(kHostName), std::string(kDescription), std::move(*path), std::string(kTransportType),
                  {std::string(allowedOrigin)}};
}

std::expected<void, Failure> Manifest::validate(const Manifest& manifest, bool acceptEarlierDescription) {
  if (manifest.name != kHostName) return std::unexpected(Failure::invalidHostName(manifest.name));
  const bool earlier = acceptEarlierDescription && manifest.description == kEarlierDescription;
  if (!earlier && manifest.description != kDescription) {
    return std::unexpected(Failure::invalidDescription(manifest.description));
  }
  if (manifest.type != kTransportType) return std::unexpected(Failure::invalidTransportType(manifest.type));
  auto path = validatedHostExecutablePath(manifest.path, earlier ? kEarlierHostExecutableFileName : kHostExecutableFileName);
  if (!path) return std::unexpected(std::move(path).error());
  if (manifest.allowedOrigins.size() != 1) return std::unexpected(Failure::invalidAllowedOrigins(manifest.allowedOrigins));
  auto identifier = CorvaneZurireviExtensionCatalog::extensionIDFromOrigin(manifest.allowedOrigins.front());
  if (!identifier) return std::unexpected(std::move(identifier).error());
  return {};
}

std::expected<void, Failure> Manifest::validateForCatalogIdentity(const Manifest& manifest,
                                                                  CorvaneZurireviExtensionCatalogIdentity identity) {
  if (auto valid = validate(manifest, true); !valid) return valid;
  auto identifier = CorvaneZurireviExtensionCatalog::extensionIDFromOrigin(manifest.allowedOrigins.front());
  if (!identifier) return std::unexpected(std::move(identifier).error());
  auto catalog = CorvaneZurireviExtensionCatalog::makeCatalog(identity, *identifier);
  if (!catalog) return std::unexpected(std::move(catalog).error());
  return {};
}

std::expected<std::string, Failure> encodeManifest(const Manifest& manifest) {
  auto text = native_messaging_json::write(toJSON(manifest));
  if (!text) return std::unexpected(Failure::manifestEncodingFailed());
  return std::move(*text);
}

std::expected<Manifest, Failure> decodeManifest(std::string_view bytes) {
  auto json = native_messaging_json::readObject(bytes);
  if (!json) return std::unexpected(Failure::manifestDecodingFailed());
  auto manifest = foundation::decodeJSON<Manifest>(*json);
  if (!manifest) return std::unexpected(Failure::manifestDecodingFailed());
  return std::move(*manifest);
}

}  // namespace wayfern
