#pragma once
// Whole-file writes that readers and crashes never see half done: the bytes go to a fresh temporary
// file next to the destination, reach the disk, and then one rename puts them in place.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace foundation {

enum class ReplacePolicy {
  replaceExisting,
  // The final move never replaces anything already at the destination, not even a dangling symbolic link.
  failIfExists,
};

struct AtomicWriteOptions {
  // Applied exactly, whatever the process umask.
  ::mode_t mode = 0600;
  ReplacePolicy replace = ReplacePolicy::replaceExisting;
  // A fresh name for the temporary file (one file name, no directory), asked again after a clash; by
  // default the destination's name with a random suffix.
  std::string (*temporaryName)() = nullptr;
};

struct AtomicWriteFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Stage,
    temporaryFileCreationFailed,
    temporaryFileWriteFailed,
    temporaryFileSyncFailed,
    atomicReplaceFailed,
    destinationExists,
    // The new file is already in place; only its survival of a crash is in doubt.
    directorySyncFailed
  );

  Stage stage;
  int errorNumber;
  // The destination, or the directory for directorySyncFailed.
  std::filesystem::path path;

  // What failed, why, and what to do about it.
  std::string describe() const;
  friend bool operator==(const AtomicWriteFailure&, const AtomicWriteFailure&) = default;
};

// The stable name of a stage, as written in the enum.
std::string_view stageName(AtomicWriteFailure::Stage stage);

// On failure nothing is left behind: the temporary file is removed and the destination is unchanged
// (except after directorySyncFailed, when the new content is already in place).
std::expected<void, AtomicWriteFailure> writeFileAtomically(const std::filesystem::path& path,
                                                            std::string_view bytes,
                                                            const AtomicWriteOptions& options = {});
std::expected<void, AtomicWriteFailure> writeFileAtomically(const std::filesystem::path& path,
                                                            std::span<const std::uint8_t> bytes,
                                                            const AtomicWriteOptions& options = {});

// A whole-file write as a component takes it: writeFileAtomically, or in a test a write that fails as
// only the file system can (into a read-only directory, say, which the superuser writes all the same).
using AtomicFileWriter = std::function<std::expected<void, AtomicWriteFailure>(
    const std::filesystem::path&, std::string_view, const AtomicWriteOptions&)>;

// Makes the directory's entries (created, renamed, removed files) durable. Fails with directorySyncFailed.
std::expected<void, AtomicWriteFailure> syncDirectory(const std::filesystem::path& directory);

}  // namespace foundation
