#pragma once
// The settings file's JSON form: {"schemaVersion": n, "revision": {"rawValue": n}, "values": {...}}.
// Schema 13 is written; 12 is read by the same reader; 6 to 11 have readers of their own
// (legacy_settings_envelope.hpp). Keys a reader does not know are ignored at every level.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shared_values/wayfern_settings_snapshot.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

inline constexpr std::uint64_t kCurrentSettingsSchemaVersion = 13;
// The schema read by the current reader and rewritten as the current one.
inline constexpr std::uint64_t kPreviousSettingsSchemaVersion = 12;
// Both the file read and the content written stay within this many bytes.
inline constexpr std::size_t kMaximumSettingsFileBytes = 1'048'576;

// The document of a settings file of any schema; nothing when the bytes are no JSON object.
std::optional<foundation::Json> readSettingsDocument(std::string_view bytes);

// "schemaVersion" as an unsigned 64-bit integer (PersistedSettingsSchemaHeader); other keys ignored.
std::optional<std::uint64_t> decodeSettingsSchemaHeader(const foundation::Json& document);

// The revision and values of a schema 12 or 13 document, not yet validated.
foundation::Decoded<WayfernSettingsSnapshot> decodePersistedSettingsEnvelope(const foundation::Json& document);

// Compact JSON, keys sorted, "/" written as "\/", schema 13.
std::expected<std::string, foundation::JsonWriteError> encodePersistedSettingsEnvelope(
    const WayfernSettingsSnapshot& snapshot);

// Encodes as encodePersistedSettingsEnvelope does, keeping the text of the recovery list it encoded
// last: most saves change another setting, and the list is the bulk of a large file.
class PersistedSettingsEnvelopeEncoder {
 public:
  // The snapshot's list is moved out while the rest is encoded and is back in place on return.
  std::expected<std::string, foundation::JsonWriteError> encode(WayfernSettingsSnapshot& snapshot);

 private:
  std::vector<ThreadPermissionRecoverySnapshot> encodedList_;
  std::string encodedListText_ = "[]";
  std::size_t lastEncodedBytes_ = 0;
};

}  // namespace wayfern
