#include "browser_provider/export/files/export_file_writer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

constexpr std::array<const char*, 2> kExportFolders{"Browser", "Exports"};

// `name` inside `parent`, made 0700 when missing, opened as a directory without following a link, this
// user's, and set to 0700 whatever it had.
foundation::UniqueDescriptor privateFolder(int parent, const char* name) {
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return {};
  foundation::UniqueDescriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!folder.isOpen() || ::fstat(folder.get(), &status) != 0 || status.st_uid != ::geteuid() ||
      ::fchmod(folder.get(), 0700) != 0) {
    return {};
  }
  return folder;
}

// Removes this user's regular files in the folder last changed before the retention age. Whatever cannot
// be read or removed stays; the sweep never fails an export.
void sweepOldExports(int folder) {
  const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  const auto cutoff = std::time(nullptr) - std::chrono::seconds(kExportRetention).count();
  while (const dirent* entry = ::readdir(entries)) {
    struct stat status {};
    if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_mtime < cutoff) {
      (void)::unlinkat(folder, entry->d_name, 0);
    }
  }
  ::closedir(entries);
}

}  // namespace

std::expected<std::filesystem::path, BrowserProgramFailure> writeExportFile(
    const platform::ApplicationLocations& locations, std::string_view bytes, std::string_view baseName,
    std::string_view extension, const ExportFileMessages& messages) {
  const auto failed = [&](const std::string& message) {
    return std::unexpected(BrowserProgramFailure::pageSnapshotInvalid(messages.component, message));
  };
  auto root = locations.privateTemporaryRoot();
  if (!root) return failed(messages.prepare);
  // The root as it was verified: still this user's own directory, not a link put in its place since.
  foundation::UniqueDescriptor folder(::open(root->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat rootStatus {};
  if (!folder.isOpen() || ::fstat(folder.get(), &rootStatus) != 0 || rootStatus.st_uid != ::geteuid() ||
      (rootStatus.st_mode & 077) != 0) {
    return failed(messages.prepare);
  }
  auto path = *root;
  for (const char* name : kExportFolders) {
    if (!folder.isOpen()) return failed(messages.prepare);
    folder = privateFolder(folder.get(), name);
    path /= name;
  }
  if (!folder.isOpen()) return failed(messages.prepare);
  sweepOldExports(folder.get());

  const auto fileName =
      std::string(baseName) + "-" + foundation::Uuid::random().lowercaseText() + "." + std::string(extension);
  foundation::UniqueDescriptor file(
      ::openat(folder.get(), fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.isOpen()) return failed(messages.create);
  const auto removed = [&](const std::string& message) {
    file.close();
    (void)::unlinkat(folder.get(), fileName.c_str(), 0);
    return failed(message);
  };
  if (!bytes.empty() && !foundation::writeAll(file.get(), bytes)) return removed(messages.write);
  if (::fsync(file.get()) != 0) return removed(messages.persist);
  if (file.close() != 0) {
    (void)::unlinkat(folder.get(), fileName.c_str(), 0);
    return failed(messages.persist);
  }
  return path / fileName;
}

}  // namespace browser_provider
