#include "app/home_settings/settings_store/persisted_settings_envelope.hpp"

#include <string_view>
#include <utility>


namespace wayfern {
namespace {

// Deep enough for the nesting of every schema (a writable root sits ten levels down); a document
// nested deeper is no settings file.
constexpr std::size_t kSettingsDocumentDepth = 32;

foundation::Json persistedEnvelopeDocument(const WayfernSettingsSnapshot& snapshot) {
  foundation::Json envelope = toJSON(snapshot);
  envelope.ifObject()->insert_or_assign("schemaVersion", foundation::toJSON(kCurrentSettingsSchemaVersion));
  return envelope;
}

std::expected<std::string, foundation::JsonWriteError> writePersistedEnvelope(const foundation::Json& envelope,
                                                                              std::size_t expectedBytes = 0) {
  return foundation::writeJson(envelope, {.escapeSlash = true, .expectedBytes = expectedBytes});
}

// The end of an envelope written with an empty recovery list: the list sorts last among the values,
// and the values last in the envelope.
constexpr std::string_view kPersistedEmptyListEnding = R"("threadPermissionRecoverySnapshots":[]}})";
constexpr std::string_view kPersistedEmptyList = "[]";
constexpr std::string_view kPersistedEnvelopeClosing = "}}";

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
  return writePersistedEnvelope(persistedEnvelopeDocument(snapshot));
}

std::expected<std::string, foundation::JsonWriteError> PersistedSettingsEnvelopeEncoder::encode(
    WayfernSettingsSnapshot& snapshot) {
  auto& list = snapshot.values.threadPermissionRecoverySnapshots;
  if (list != encodedList_) {
    auto listText = foundation::writeJson(foundation::toJSON(list), {.escapeSlash = true});
    if (!listText) return listText;
    encodedListText_ = std::move(*listText);
    encodedList_ = list;
  }
  // The rest is written around an empty list, whose "[]" then gives way to the kept text; compact
  // JSON of the list is the same alone as inside the envelope.
  std::vector<ThreadPermissionRecoverySnapshot> held = std::move(list);
  list.clear();
  auto bytes = writePersistedEnvelope(persistedEnvelopeDocument(snapshot), lastEncodedBytes_ + lastEncodedBytes_ / 8);
  list = std::move(held);
  if (!bytes) return bytes;
  if (!bytes->ends_with(kPersistedEmptyListEnding)) return encodePersistedSettingsEnvelope(snapshot);
  bytes->resize(bytes->size() - kPersistedEmptyList.size() - kPersistedEnvelopeClosing.size());
  bytes->append(encodedListText_);
  bytes->append(kPersistedEnvelopeClosing);
  lastEncodedBytes_ = bytes->size();
  return bytes;
}

}  // namespace wayfern
