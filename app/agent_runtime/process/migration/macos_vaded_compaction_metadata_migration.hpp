#pragma once
// Before each launch of the app-server, rewrites the compaction hashes of the current compatibility
// version in the runtime's session files ("sessions" and "archived_sessions" in the runtime home) so
// that each names its model family's canonical model. Files already inspected and unchanged since
// cost one status query; the stamps live as long as this object, never on disk.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

namespace wayfern {

// Identifies one state of a file: equal stamps mean the file was not changed in between.
struct FileStamp {
  std::uint64_t device = 0;  // the full width of the kernel's device number
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  // Status-change time.
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;

  // The stamp of a regular file, queried without following a symbolic link; nothing for anything else.
  static std::optional<FileStamp> ofRegularFile(const std::filesystem::path& file);

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class MacOSVadedCompactionMetadataMigration {
 public:
  explicit MacOSVadedCompactionMetadataMigration(std::filesystem::path vadedHomeURL);

  // Never fails: a problem with one file leaves that file as it is, to be tried again next run.
  void run();

  const std::filesystem::path& vadedHomeURL() const { return vadedHomeURL_; }
  // The stamps of the files the last run found with nothing (more) to rewrite.
  const std::map<std::filesystem::path, FileStamp>& inspected() const { return inspected_; }

 private:
  void inspect(const std::filesystem::path& file, const FileStamp& stamp,
               std::map<std::filesystem::path, FileStamp>& newStamps) const;
  bool migrate(const std::filesystem::path& file) const;

  std::filesystem::path vadedHomeURL_;
  std::map<std::filesystem::path, FileStamp> inspected_;
};

}  // namespace wayfern
