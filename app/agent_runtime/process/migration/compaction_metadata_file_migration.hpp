#pragma once
// Rewrites the compaction hashes of one session file. The file is backed up first, and it is written
// only when the backup and the file itself still hold exactly the bytes that were read; the write
// replaces the file in one step.
#include <expected>
#include <filesystem>
#include <string_view>
#include <variant>

#include "app/agent_runtime/process/migration/compaction_hash_replacements.hpp"

namespace wayfern {

// The runtime home's folder of backups, never cleaned up.
inline constexpr std::string_view compatibilityMigrationBackupsFolderName = "compatibility-migration-backups";

// A system call that failed while migrating a file.
struct MigrationSystemFailure {
  std::string_view operation;  // what was being done, e.g. "read the session file"
  int errorNumber = 0;
  friend bool operator==(const MigrationSystemFailure&, const MigrationSystemFailure&) = default;
};

using FileMigrationError = std::variant<MigrationFailure, MigrationSystemFailure>;

// Whether the file was changed. Backups go to the backup folder of `vadedHome`.
std::expected<bool, FileMigrationError> migrateCompactionMetadata(const std::filesystem::path& file,
                                                                  const std::filesystem::path& vadedHome);

// The same after the first read of the file, which gave `readBytes`.
std::expected<bool, FileMigrationError> migrateReadCompactionMetadata(const std::filesystem::path& file,
                                                                      std::string_view readBytes,
                                                                      const std::filesystem::path& vadedHome);

}  // namespace wayfern
