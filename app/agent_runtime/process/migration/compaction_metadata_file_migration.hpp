#pragma once
// Rewrites the compaction hashes of one session file. The file is read once, whole and with a size
// limit; the bytes read go to a backup first, and the file is written only when it is still in the
// state it was read in (its stamp); the write replaces the file in one step.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "app/agent_runtime/process/migration/compaction_hash_replacements.hpp"
#include "app/agent_runtime/process/migration/file_stamp.hpp"

namespace wayfern {

// The runtime home's folder of backups, never cleaned up.
inline constexpr std::string_view compatibilityMigrationBackupsFolderName = "compatibility-migration-backups";

// A larger session file is left as it is: its read fails with EFBIG.
inline constexpr std::size_t kLargestMigratedSessionFile = std::size_t{64} << 20;

// A system call that failed while migrating a file.
struct MigrationSystemFailure {
  std::string_view operation;  // what was being done, e.g. "read the session file"
  int errorNumber = 0;
  friend bool operator==(const MigrationSystemFailure&, const MigrationSystemFailure&) = default;
};

using FileMigrationError = std::variant<MigrationFailure, MigrationSystemFailure>;

// One read of a session file: its bytes and its stamp as they were read, without following a
// symbolic link.
struct SessionFileRead {
  std::string bytes;
  FileStamp stamp;
};

std::expected<SessionFileRead, FileMigrationError> readSessionFile(const std::filesystem::path& file);

// Whether the file was changed. Backups go to the backup folder of `vadedHome`.
std::expected<bool, FileMigrationError> migrateCompactionMetadata(const std::filesystem::path& file,
                                                                  const std::filesystem::path& vadedHome);

// The same after the file was read into `read`.
std::expected<bool, FileMigrationError> migrateReadCompactionMetadata(const std::filesystem::path& file,
                                                                      const SessionFileRead& read,
                                                                      const std::filesystem::path& vadedHome);

}  // namespace wayfern
