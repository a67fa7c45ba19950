#include "app/agent_runtime/process/migration/macos_vaded_compaction_metadata_migration.hpp"

#include <sys/stat.h>

#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "app/agent_runtime/process/migration/compaction_metadata_file_migration.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSessionFolderNames[] = {"sessions", "archived_sessions"};

bool isRealDirectory(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Every regular file named *.jsonl below `folder`, at any depth, with its stamp. Symbolic links are
// never followed; an entry whose status cannot be queried, or a folder that cannot be listed, is passed over.
template <typename Visit>
void forEachSessionFile(const fs::path& folder, Visit visit) {
  std::vector<fs::path> pending{folder};
  while (!pending.empty()) {
    const fs::path directory = std::move(pending.back());
    pending.pop_back();
    std::error_code error;
    for (fs::directory_iterator entry(directory, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
      const fs::path& path = entry->path();
      struct stat status {};
      if (::lstat(path.c_str(), &status) != 0) continue;
      if (S_ISDIR(status.st_mode)) {
        pending.push_back(path);
      } else if (S_ISREG(status.st_mode) && path.extension() == ".jsonl") {
        visit(path, FileStamp::of(status));
      }
    }
  }
}

}  // namespace

MacOSVadedCompactionMetadataMigration::MacOSVadedCompactionMetadataMigration(fs::path vadedHomeURL)
    : vadedHomeURL_(std::move(vadedHomeURL)) {}

void MacOSVadedCompactionMetadataMigration::run() {
  std::map<fs::path, FileStamp> newStamps;
  for (std::string_view folderName : kSessionFolderNames) {
    const fs::path folder = vadedHomeURL_ / folderName;
    // A folder that is a symbolic link is not followed either.
    if (!isRealDirectory(folder)) continue;
    forEachSessionFile(folder, [&](const fs::path& file, const FileStamp& stamp) { inspect(file, stamp, newStamps); });
  }
  inspected_ = std::move(newStamps);
}

void MacOSVadedCompactionMetadataMigration::inspect(const fs::path& file, const FileStamp& stamp,
                                                    std::map<fs::path, FileStamp>& newStamps) const {
  if (const auto known = inspected_.find(file); known != inspected_.end() && known->second == stamp) {
    newStamps.emplace(file, stamp);
    return;
  }
  if (!migrate(file)) return;
  // Stamped again: a rewrite replaced the file.
  if (auto current = FileStamp::ofRegularFile(file)) newStamps.emplace(file, *current);
}

bool MacOSVadedCompactionMetadataMigration::migrate(const fs::path& file) const {
  auto outcome = migrateCompactionMetadata(file, vadedHomeURL_);
  // A system error may pass; a file found changed or in an unexpected form is left until the next run.
  if (!outcome && std::holds_alternative<MigrationSystemFailure>(outcome.error())) {
    outcome = migrateCompactionMetadata(file, vadedHomeURL_);
  }
  return outcome.has_value();
}

}  // namespace wayfern
