#include "relay/recovery/recovery_archive_retention.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "foundation/files/unique_descriptor.hpp"
#include "relay/recovery/recovery_thread_folder.hpp"

namespace relay {
namespace {

struct ArchivedFile {
  std::string thread;
  std::string name;
  std::chrono::system_clock::time_point modified;
  std::uint64_t size = 0;
};

// The names of a directory's entries; the descriptor stays the caller's.
std::vector<std::string> entryNames(int directory) {
  std::vector<std::string> names;
  // Close-on-exec from the start: a child started meanwhile by another thread must not inherit it.
  const int own = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return names;
  DIR* stream = ::fdopendir(own);
  if (stream == nullptr) {
    ::close(own);
    return names;
  }
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  return names;
}

}  // namespace

void pruneRecoveryArchive(const std::string& directory, const RecoveryArchiveRetention& retention,
                          std::chrono::system_clock::time_point now) {
  foundation::UniqueDescriptor base(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base.isOpen()) return;
  std::vector<ArchivedFile> files;
  std::vector<std::pair<std::string, foundation::UniqueDescriptor>> folders;
  for (auto& thread : entryNames(base.get())) {
    if (!isUUIDShaped(thread)) continue;
    foundation::UniqueDescriptor folder(::openat(base.get(), thread.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) continue;
    for (auto& name : entryNames(folder.get())) {
      struct stat status {};
      if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
      const auto modified = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(status.st_mtim.tv_sec) +
                                                                          std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
      files.push_back({thread, std::move(name), modified, static_cast<std::uint64_t>(status.st_size)});
    }
    folders.emplace_back(std::move(thread), std::move(folder));
  }
  std::ranges::sort(files, {}, &ArchivedFile::modified);
  std::uint64_t total = 0;
  for (const auto& file : files) total += file.size;
  const auto oldestKept = now - retention.maximumAge;
  for (const auto& file : files) {
    if (file.modified >= oldestKept && total <= retention.maximumTotalBytes) break;
    const auto folder = std::ranges::find(folders, file.thread, &decltype(folders)::value_type::first);
    if (::unlinkat(folder->second.get(), file.name.c_str(), 0) == 0) total -= file.size;
  }
  for (const auto& [thread, folder] : folders) ::unlinkat(base.get(), thread.c_str(), AT_REMOVEDIR);
}

}  // namespace relay
