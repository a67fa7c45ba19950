#include "app/home_settings/settings_store/persisted_settings_envelope.hpp"

namespace wayfern {
namespace {

// Deep enough for the nesting of every schema (a writable root sits ten levels down); a document
// nested deeper is no settings file.
constexpr std::size_t kSettingsDocumentDepth = 32;

}  // namespace

std::optional<foundation::Json> readSettingsDocument(std::string_view bytes) {
  auto document = foundation::readJson(bytes, {.maximumDepth = kSettingsDocumentDepth,
                                               .duplicateMembers = foundation::DuplicateMemberPolicy::reject,
                                               .allowScalarTopLevel = false});
  if (!document || !document->ifObject()) return std::nullopt;
  return std::move(*document);
}

std::optional<std::uint64_t> decodeSettingsSchemaHeader(const foundation::Json& document) {
  const foundation::Json* version = document.find("schemaVersion");
  if (!version) return std::nullopt;
  auto decoded = foundation::decodeJSON<std::uint64_t>(*version);
  if (!decoded) return std::nullopt;
  return *decoded;
}

foundation::Decoded<WayfernSettingsSnapshot> decodePersistedSettingsEnvelope(const foundation::Json& document) {
  return foundation::decodeJSON<WayfernSettingsSnapshot>(document);
}

std::expected<std::string, foundation::JsonWriteError> encodePersistedSettingsEnvelope(
    const WayfernSettingsSnapshot& snapshot) {
  foundation::Json envelope = toJSON(snapshot);
  envelope.ifObject()->insert_or_assign("schemaVersion", foundation::toJSON(kCurrentSettingsSchemaVersion));
  return foundation::writeJson(envelope, {.escapeSlash = true});
}

}  // namespace wayfern
