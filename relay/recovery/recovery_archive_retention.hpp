#pragma once
// The recovery archive holds user images (possibly screenshots of other programs), so it is kept within
// an age and a total size: files past the age go, then the oldest until the total fits.
#include <chrono>
#include <cstdint>
#include <string>

namespace relay {

struct RecoveryArchiveRetention {
  std::chrono::seconds maximumAge = std::chrono::hours(24 * 14);
  std::uint64_t maximumTotalBytes = std::uint64_t{512} * 1024 * 1024;
};

// Prunes the thread folders (UUID-shaped names) directly in the directory; links are never followed.
// Thread folders left empty are removed. A directory that does not exist holds nothing to prune.
void pruneRecoveryArchive(const std::string& directory, const RecoveryArchiveRetention& retention,
                          std::chrono::system_clock::time_point now);

}  // namespace relay
