#pragma once
// For tests: whole-file reads and writes that fail as only the file system can make them fail. File
// modes do not stop the superuser, and CI runs as root, so a test reaches these failures through a
// component's file seam instead of an unreadable file or a read-only directory.
#include <expected>
#include <filesystem>
#include <string_view>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"

namespace foundation::testing {

inline RegularFileReader readFailingWith(FileReadFailure::Kind kind, int errorNumber) {
  return [kind, errorNumber](const std::filesystem::path& path) -> std::expected<FileContents, FileReadFailure> {
    return std::unexpected(FileReadFailure{kind, path, errorNumber});
  };
}

inline AtomicFileWriter writeFailingWith(AtomicWriteFailure::Stage stage, int errorNumber) {
  return [stage, errorNumber](const std::filesystem::path& path, std::string_view,
                              const AtomicWriteOptions&) -> std::expected<void, AtomicWriteFailure> {
    return std::unexpected(AtomicWriteFailure{stage, errorNumber, path});
  };
}

}  // namespace foundation::testing
