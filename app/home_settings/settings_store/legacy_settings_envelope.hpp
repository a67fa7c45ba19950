#pragma once
// Readers of the settings files of schemas 6 to 11 (PersistedSettingsEnvelopeV6 ... V11 with their
// values records WayfernSettingsValuesV6 ... V11), converted into the current values field by field.
// Each schema reads only the keys it knew; a value has the same JSON form as in the current schema.
#include <cstdint>

#include "app/shared_values/wayfern_settings_snapshot.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

inline constexpr std::uint64_t kOldestMigratedSettingsSchemaVersion = 6;
inline constexpr std::uint64_t kNewestMigratedSettingsSchemaVersion = 11;

constexpr bool isMigratedSettingsSchemaVersion(std::uint64_t schemaVersion) {
  return schemaVersion >= kOldestMigratedSettingsSchemaVersion && schemaVersion <= kNewestMigratedSettingsSchemaVersion;
}

// The file's revision and its values in the current form, not yet validated. The preferred model
// service and the menu-bar hint stay unset (absent); a later write resolves them. `schemaVersion`
// must be one of 6 to 11.
foundation::Decoded<WayfernSettingsSnapshot> decodeLegacySettingsEnvelope(std::uint64_t schemaVersion,
                                                                          const foundation::Json& document);

}  // namespace wayfern
