#include "app/agent_tools/office_tools/integrity/office_tools_manifest.hpp"

namespace wayfern {
namespace {

using foundation::Json;

foundation::Decoded<std::string> stringMember(const foundation::JsonObject& object, std::string_view key) {
  const Json* member = foundation::findMember(object, key);
  if (member == nullptr) return std::unexpected(foundation::keyNotFound(key));
  if (!member->ifString()) return std::unexpected(foundation::insideKey(foundation::typeMismatch("a string"), key));
  return *member->ifString();
}

foundation::Decoded<std::int64_t> integerMember(const foundation::JsonObject& object, std::string_view key) {
  const Json* member = foundation::findMember(object, key);
  if (member == nullptr) return std::unexpected(foundation::keyNotFound(key));
  if (!member->ifInteger()) return std::unexpected(foundation::insideKey(foundation::typeMismatch("an integer"), key));
  return *member->ifInteger();
}

foundation::Decoded<OfficeToolsManifest::Entry> decodeEntry(const Json& json) {
  const auto* object = json.ifObject();
  if (object == nullptr) return std::unexpected(foundation::typeMismatch("an object"));
  OfficeToolsManifest::Entry entry;
  FOUNDATION_TRY(path, stringMember(*object, "path"));
  FOUNDATION_TRY(kind, stringMember(*object, "kind"));
  FOUNDATION_TRY(size, integerMember(*object, "size"));
  FOUNDATION_TRY(mode, stringMember(*object, "mode"));
  FOUNDATION_TRY(sha256, stringMember(*object, "sha256"));
  entry = {std::move(path), std::move(kind), size, std::move(mode), std::move(sha256), std::nullopt};
  if (const Json* attributes = foundation::findMember(*object, "extendedAttributes")) {
    const auto* map = attributes->ifObject();
    if (map == nullptr) {
      return std::unexpected(foundation::insideKey(foundation::typeMismatch("an object"), "extendedAttributes"));
    }
    entry.extendedAttributes.emplace();
    for (const auto& [name, digest] : *map) {
      if (!digest.ifString()) {
        return std::unexpected(foundation::insideKey(foundation::insideKey(foundation::typeMismatch("a string"), name),
                                                     "extendedAttributes"));
      }
      entry.extendedAttributes->emplace(name, *digest.ifString());
    }
  }
  return entry;
}

}  // namespace

foundation::Json toJSON(const OfficeToolsManifest& manifest) {
  foundation::JsonArray files;
  for (const auto& entry : manifest.files) {
    foundation::JsonObject object{{"path", Json(entry.path)},
                                  {"kind", Json(entry.kind)},
                                  {"size", Json(entry.size)},
                                  {"mode", Json(entry.mode)},
                                  {"sha256", Json(entry.sha256)}};
    if (entry.extendedAttributes) {
      foundation::JsonObject attributes;
      for (const auto& [name, digest] : *entry.extendedAttributes) attributes.emplace(name, Json(digest));
      object.emplace("extendedAttributes", Json(std::move(attributes)));
    }
    files.emplace_back(std::move(object));
  }
  return Json(
      foundation::JsonObject{{"schemaVersion", Json(manifest.schemaVersion)}, {"files", Json(std::move(files))}});
}

foundation::Decoded<OfficeToolsManifest> fromJSON(const foundation::Json& json,
                                                  foundation::JsonTag<OfficeToolsManifest>) {
  const auto* object = json.ifObject();
  if (object == nullptr) return std::unexpected(foundation::typeMismatch("an object"));
  FOUNDATION_TRY(schemaVersion, integerMember(*object, "schemaVersion"));
  const Json* files = foundation::findMember(*object, "files");
  if (files == nullptr) return std::unexpected(foundation::keyNotFound("files"));
  if (!files->ifArray()) return std::unexpected(foundation::insideKey(foundation::typeMismatch("an array"), "files"));
  OfficeToolsManifest manifest{schemaVersion, {}};
  manifest.files.reserve(files->ifArray()->size());
  for (std::size_t index = 0; index < files->ifArray()->size(); ++index) {
    auto entry = decodeEntry((*files->ifArray())[index]);
    if (!entry) {
      return std::unexpected(
          foundation::insideKey(foundation::insideKey(entry.error(), std::to_string(index)), "files"));
    }
    manifest.files.push_back(std::move(*entry));
  }
  return manifest;
}

std::optional<std::uint16_t> officeToolsManifestPermissions(const std::string& mode) {
  if (mode.size() <= 2) return std::nullopt;
  std::uint32_t value = 0;
  for (const char digit : std::string_view(mode).substr(2)) {
    if (digit < '0' || digit > '7') return std::nullopt;
    value = value * 8 + static_cast<std::uint32_t>(digit - '0');
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace wayfern
