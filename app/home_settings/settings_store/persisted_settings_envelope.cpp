#include "app/home_settings/settings_store/persisted_settings_envelope.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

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

// The list's member of an envelope document, which every encoding of the values writes.
foundation::Json& persistedRecoveryListMember(foundation::Json& envelope) {
  foundation::JsonObject& values = *envelope.ifObject()->find("values")->second.ifObject();
  const auto member = values.find("threadPermissionRecoverySnapshots");
  if (member == values.end()) foundation::contractViolation("the settings values encode no recovery list");
  return member->second;
}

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
    encodedListDocument_ = foundation::toJSON(list);
    encodedList_ = list;
  }
  // The rest is encoded around an empty list, whose member then lends the kept document for the write.
  std::vector<ThreadPermissionRecoverySnapshot> held = std::move(list);
  list.clear();
  foundation::Json envelope = persistedEnvelopeDocument(snapshot);
  list = std::move(held);
  foundation::Json& member = persistedRecoveryListMember(envelope);
  member = std::move(encodedListDocument_);
  // Room for the previous file and some growth: a near-limit file is then written without regrowing.
  auto bytes = writePersistedEnvelope(envelope, lastEncodedBytes_ + lastEncodedBytes_ / 8);
  encodedListDocument_ = std::move(member);
  if (bytes) lastEncodedBytes_ = bytes->size();
  return bytes;
}

}  // namespace wayfern
