#pragma once
// The settings file itself: loading it at start (directory, defaults for a missing file, permission
// check, bounded read, schema dispatch, migration and rewrite of older schemas) and writing it whole
// and atomically. It keeps no state beyond its location; the store decides revisions and caching.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/shared_values/settings_store_failure.hpp"
#include "app/shared_values/wayfern_settings_snapshot.hpp"
#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

class SettingsFile {
 public:
  // `fileURL`: the standardized location (settings_file_location.hpp). The read and write seams are
  // the real ones unless a test brings reads or writes that fail as only the file system can.
  explicit SettingsFile(std::filesystem::path fileURL, foundation::AtomicFileWriter writeFile = {},
                        foundation::RegularFileReader readFile = {});

  const std::filesystem::path& fileURL() const { return fileURL_; }

  // The snapshot read, migrated or created. Writes the file for a missing file (defaults at revision
  // 1) and for schemas 6 to 12 (their revision + 1 as schema 13); a schema-13 file is never rewritten.
  // A failed load leaves the file as it was, except that the directories may have been created and a
  // rewrite that failed only at directorySyncFailed has already replaced it.
  std::expected<WayfernSettingsSnapshot, SettingsStoreFailure> loadFromDisk() const;

  // Schema-13 bytes to a validated snapshot; never writes.
  std::expected<WayfernSettingsSnapshot, SettingsStoreFailure> decodeCurrentEnvelope(std::string_view bytes) const;

  // The schema-13 bytes of a snapshot: fileTooLarge above 1,048,576 bytes, encodingFailed when the
  // values cannot be written as JSON.
  std::expected<std::string, SettingsStoreFailure> encodeEnvelope(const WayfernSettingsSnapshot& snapshot) const;
  // The same checks on bytes encoded elsewhere (a PersistedSettingsEnvelopeEncoder).
  std::expected<std::string, SettingsStoreFailure> checkedEnvelope(
      std::expected<std::string, foundation::JsonWriteError> bytes) const;

  // Encodes and writes the snapshot with the revision it carries.
  std::expected<void, SettingsStoreFailure> writeAtomically(const WayfernSettingsSnapshot& snapshot) const;

  // Puts bytes from `encodeEnvelope` in place: temporary file of mode 0600 beside the settings file,
  // synchronised, renamed over it, directory synchronised. On failure the temporary file is gone.
  std::expected<void, SettingsStoreFailure> writeEncoded(std::string_view bytes) const;

 private:
  std::expected<void, SettingsStoreFailure> ensureSettingsDirectory() const;
  std::expected<void, SettingsStoreFailure> verifySettingsFilePermissions() const;
  std::expected<std::string, SettingsStoreFailure> readSettingsBytes() const;
  std::expected<WayfernSettingsSnapshot, SettingsStoreFailure> validated(WayfernSettingsSnapshot snapshot) const;
  // Writes validated values of an older schema at the next revision as schema 13.
  std::expected<WayfernSettingsSnapshot, SettingsStoreFailure> rewritten(const WayfernSettingsSnapshot& snapshot) const;
  std::expected<WayfernSettingsSnapshot, SettingsStoreFailure> migrate(std::uint64_t schemaVersion,
                                                                      const foundation::Json& document) const;

  std::filesystem::path fileURL_;
  foundation::AtomicFileWriter writeFile_;
  foundation::RegularFileReader readFile_;
};

}  // namespace wayfern
