#include "app/agent_runtime/process/migration/compaction_metadata_file_migration.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;

constexpr ::mode_t kBackupFolderMode = 0700;
constexpr ::mode_t kPrivateFileMode = 0600;


std::unexpected<FileMigrationError> systemFailure(std::string_view operation, int errorNumber) {
  return std::unexpected(FileMigrationError(MigrationSystemFailure{operation, errorNumber}));
}

// Creates the folder and any missing folders above it, each new one with mode 0700 whatever the umask;
// an existing folder is used as it is, as long as the folder itself is a real directory.
std::expected<void, int> createBackupFolder(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (fs::path current = folder; !current.empty(); current = current.parent_path()) {
    struct stat status {};
    if (::stat(current.c_str(), &status) == 0) break;
    if (errno != ENOENT) return std::unexpected(errno);
    missing.push_back(current);
    if (current == current.parent_path()) break;
  }
  for (auto each = missing.rbegin(); each != missing.rend(); ++each) {
    if (::mkdir(each->c_str(), kBackupFolderMode) != 0) {
      if (errno == EEXIST) continue;  // made by someone else meanwhile
      return std::unexpected(errno);
    }
    if (::chmod(each->c_str(), kBackupFolderMode) != 0) return std::unexpected(errno);
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return std::unexpected(errno);
  if (!S_ISDIR(status.st_mode)) return std::unexpected(ENOTDIR);
  return {};
}

// Writes the bytes read to a new file that nothing else can be at; the backup reaches the disk before
// the original may be replaced. A backup that failed half-way is removed.
std::expected<void, FileMigrationError> writeBackup(std::string_view bytes, const fs::path& backup) {
  const foundation::UniqueDescriptor output(
      ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
  if (!output.isOpen()) return systemFailure("create the backup", errno);
  std::string_view operation = "write the backup";
  auto done = foundation::writeAll(output.get(), bytes);
  if (done && ::fchmod(output.get(), kPrivateFileMode) != 0) {
    operation = "set the backup's permissions";
    done = std::unexpected(errno);
  }
  if (done && ::fsync(output.get()) != 0) {
    operation = "flush the backup to disk";
    done = std::unexpected(errno);
  }
  if (!done) {
    ::unlink(backup.c_str());
    return systemFailure(operation, done.error());
  }
  return {};
}

}  // namespace

std::expected<SessionFileRead, FileMigrationError> readSessionFile(const fs::path& file) {
  auto contents = foundation::readRegularFile(file, kLargestMigratedSessionFile, foundation::SymbolicLinks::refuse);
  if (!contents) return systemFailure("read the session file", contents.error().errorNumber);
  return SessionFileRead{std::move(contents->bytes), FileStamp::of(contents->status)};
}

std::expected<bool, FileMigrationError> migrateCompactionMetadata(const fs::path& file, const fs::path& vadedHome) {
  auto read = readSessionFile(file);
  if (!read) return std::unexpected(std::move(read.error()));
  return migrateReadCompactionMetadata(file, *read, vadedHome);
}

std::expected<bool, FileMigrationError> migrateReadCompactionMetadata(const fs::path& file, const SessionFileRead& read,
                                                                      const fs::path& vadedHome) {
  auto replacements = findCompactionHashReplacements(read.bytes);
  if (!replacements) return std::unexpected(FileMigrationError(replacements.error()));
  if (replacements->empty()) return false;

  const fs::path backupFolder = vadedHome / compatibilityMigrationBackupsFolderName;
  if (auto created = createBackupFolder(backupFolder); !created) {
    return systemFailure("create the backup folder", created.error());
  }
  // The backup holds exactly the bytes read, as they were written from memory.
  const fs::path backup = backupFolder / (foundation::Uuid::random().text() + "-" + file.filename().string());
  if (auto written = writeBackup(read.bytes, backup); !written) return std::unexpected(written.error());
  // A file changed since the read has a new stamp (a write changes its status-change time, a
  // replacement its inode), so it is known changed without being read again.
  if (FileStamp::ofRegularFile(file) != read.stamp) return std::unexpected(FileMigrationError(MigrationFailure::sourceChanged));

  const std::string rewritten = applyReplacements(read.bytes, *replacements);
  if (auto written = foundation::writeFileAtomically(file, rewritten, {.mode = kPrivateFileMode}); !written) {
    return systemFailure("write the session file", written.error().errorNumber);
  }
  return true;
}

}  // namespace wayfern
