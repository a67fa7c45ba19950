#pragma once
// The record beside the runtime home that lets an unchanged package skip the digests and the code
// identities: {"key": "<version>|<target>|<lock digest>", "files": {"<relative path>": "<stamp>"}}. It
// is read only as a regular file of the current user with mode 0600, so another user cannot plant a
// record that waves a changed package through, and it is replaced atomically with that mode.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace wayfern {

struct VadedRuntimeVerificationRecord {
  std::string key;
  // The stamp of each expected package file, by relative path.
  std::map<std::string, std::string> files;

  bool operator==(const VadedRuntimeVerificationRecord&) const = default;
};

// Device, inode, size, modification and status-change times, joined with ":".
std::string vadedRuntimeFileStamp(const struct stat& status);

// The record at `path`; nothing when it is missing, unreadable, not the user's own with mode 0600, or
// not the object above (a record of an older form among them).
std::optional<VadedRuntimeVerificationRecord> readVadedRuntimeVerificationRecord(const std::filesystem::path& path);

// Best effort: a record that cannot be written only costs a full verification next time.
void writeVadedRuntimeVerificationRecord(const std::filesystem::path& path, const VadedRuntimeVerificationRecord& record);

}  // namespace wayfern
