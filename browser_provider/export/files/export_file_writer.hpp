#pragma once
// Writing one export to `<private root>/Browser/Exports`. Each directory below the verified private root is
// made or opened without following a link, checked to be this user's, and set to 0700; the file is created
// beside them exclusively with 0600, written in one loop, flushed to disk, and removed again after any
// failure, so no partial file is ever left or reported.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "platform/application_locations.hpp"

namespace browser_provider {

// The failure texts of one kind of export: all pageSnapshotInvalid with `component`.
struct ExportFileMessages {
  std::string component;
  std::string prepare;
  std::string create;
  std::string write;
  std::string persist;
};

// Exports older than this are removed when the next export prepares the directory: exports live in the
// runtime directory, which is memory, and the agent reads each one soon after it was made.
inline constexpr std::chrono::hours kExportRetention{24};

// `bytes` as `<baseName>-<fresh lower-case UUID>.<extension>`; the file's absolute path.
std::expected<std::filesystem::path, BrowserProgramFailure> writeExportFile(
    const platform::ApplicationLocations& locations, std::string_view bytes, std::string_view baseName,
    std::string_view extension, const ExportFileMessages& messages);

}  // namespace browser_provider
