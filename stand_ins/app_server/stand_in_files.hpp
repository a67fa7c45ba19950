#pragma once
// Where the stand-in finds its scenario and keeps its records (README.md, "Files").
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/files/unique_descriptor.hpp"
#include "stand_ins/app_server/invocation.hpp"
#include "stand_ins/app_server/scenario.hpp"

namespace stand_in {

struct StandInFiles {
  std::optional<std::filesystem::path> scenario;
  std::optional<std::filesystem::path> directory;  // absent: nothing is recorded
};

// The scenario given on the command line and its directory, else $VADED_HOME/stand-in/.
StandInFiles locateStandInFiles(const CommandLine& commandLine, const Environment& environment);

struct FileFailure {
  std::string description;
  friend bool operator==(const FileFailure&, const FileFailure&) = default;
};

// A missing scenario file gives the default scenario; an unreadable or invalid one fails.
std::expected<Scenario, FileFailure> loadScenario(const StandInFiles& files);

// Creates the directory when it is missing.
std::expected<void, FileFailure> prepareDirectory(const StandInFiles& files);

// Replaces `name` in the directory atomically; does nothing without a directory.
std::expected<void, FileFailure> writeRecord(const StandInFiles& files, std::string_view name, std::string_view bytes);

// A file opened for appending, written with one system write per call (no buffering), or nothing
// when there is no directory.
class AppendOnlyFile {
 public:
  static std::expected<AppendOnlyFile, FileFailure> open(const StandInFiles& files, std::string_view name);
  AppendOnlyFile() = default;

  // Writes all bytes; a failed write is dropped (these files are records, not the protocol).
  void append(std::string_view bytes) const;

 private:
  explicit AppendOnlyFile(foundation::UniqueDescriptor file) : file_(std::move(file)) {}
  foundation::UniqueDescriptor file_;
};

}  // namespace stand_in
