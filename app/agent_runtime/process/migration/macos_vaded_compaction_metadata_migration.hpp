#pragma once
// Before each launch of the app-server, rewrites the compaction hashes of the current compatibility
// version in the runtime's session files ("sessions" and "archived_sessions" in the runtime home) so
// that each names its model family's canonical model. Files already inspected and unchanged since
// cost one status query; the stamps live as long as this object, never on disk.
#include <filesystem>
#include <map>

#include "app/agent_runtime/process/migration/file_stamp.hpp"

namespace wayfern {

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
