#include "app/agent_runtime/process/migration/compaction_metadata_file_migration.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/files/read_all.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;

constexpr ::mode_t kBackupFolderMode = 0700;
constexpr ::mode_t kPrivateFileMode = 0600;


std::unexpected<FileMigrationError> systemFailure(std::string_view operation, int errorNumber) {
  return std::unexpected(FileMigrationError(MigrationSystemFailure{operation, errorNumber}));
}

// Opens for reading without following a symbolic link in the last component, and without waiting
// on a named pipe put in the file's place.
int openForReading(const fs::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
}

std::expected<std::string, int> readWholeFile(const fs::path& path) {
  const foundation::UniqueDescriptor file(openForReading(path));
  if (file.get() < 0) return std::unexpected(errno);
  return foundation::readAll(file.get());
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

std::expected<void, int> copyContents(int input, int output) {
  char chunk[65536];
  for (;;) {
    const ::ssize_t count = ::read(input, chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (count == 0) return {};
    if (auto written = foundation::writeAll(output, std::string_view(chunk, static_cast<std::size_t>(count)));
        !written) {
      return std::unexpected(written.error());
    }
  }
}

// Copies the file, as it is now on disk, to a new file that nothing else can be at; the copy reaches
// the disk before the original may be replaced. A copy that failed half-way is removed.
std::expected<void, FileMigrationError> copyToBackup(const fs::path& file, const fs::path& backup) {
  const foundation::UniqueDescriptor input(openForReading(file));
  if (input.get() < 0) return systemFailure("open the session file for its backup", errno);
  const foundation::UniqueDescriptor output(
      ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
  if (output.get() < 0) return systemFailure("create the backup", errno);
  std::string_view operation = "copy the session file to its backup";
  auto done = copyContents(input.get(), output.get());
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

std::expected<bool, FileMigrationError> migrateCompactionMetadata(const fs::path& file, const fs::path& vadedHome) {
  auto bytes = readWholeFile(file);
  if (!bytes) return systemFailure("read the session file", bytes.error());
  return migrateReadCompactionMetadata(file, *bytes, vadedHome);
}

std::expected<bool, FileMigrationError> migrateReadCompactionMetadata(const fs::path& file, std::string_view readBytes,
                                                                      const fs::path& vadedHome) {
  auto replacements = findCompactionHashReplacements(readBytes);
  if (!replacements) return std::unexpected(FileMigrationError(replacements.error()));
  if (replacements->empty()) return false;

  const fs::path backupFolder = vadedHome / compatibilityMigrationBackupsFolderName;
  if (auto created = createBackupFolder(backupFolder); !created) {
    return systemFailure("create the backup folder", created.error());
  }
  const fs::path backup = backupFolder / (foundation::Uuid::random().text() + "-" + file.filename().string());
  if (auto copied = copyToBackup(file, backup); !copied) return std::unexpected(copied.error());

  auto backupBytes = readWholeFile(backup);
  if (!backupBytes) return systemFailure("read the backup back", backupBytes.error());
  if (*backupBytes != readBytes) return std::unexpected(FileMigrationError(MigrationFailure::sourceChanged));
  auto currentBytes = readWholeFile(file);
  if (!currentBytes) return systemFailure("read the session file again", currentBytes.error());
  if (*currentBytes != readBytes) return std::unexpected(FileMigrationError(MigrationFailure::sourceChanged));

  const std::string rewritten = applyReplacements(readBytes, *replacements);
  if (auto written = foundation::writeFileAtomically(file, rewritten, {.mode = kPrivateFileMode}); !written) {
    return systemFailure("write the session file", written.error().errorNumber);
  }
  return true;
}

}  // namespace wayfern
