#pragma once
// The session-group records of the browser programs: one small versioned JSON file per key in the
// user's own 0700 directory, kept across provider processes. A save names the revision it replaces, so
// two writers cannot overwrite each other unnoticed. It holds an advisory lock on the key's lock file
// (released by the kernel when a saver dies, so a killed save blocks nobody), writes a temporary file,
// syncs it, renames it over the record and syncs the directory. Every load reads the disk.
#include <cstddef>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/session_groups/storage/session_group_file_calls.hpp"
#include "browser_provider/session_groups/storage/session_group_storage_failure.hpp"

namespace browser_provider {

inline constexpr std::string_view kSessionGroupStorageVariable = "CORVANE_TALVO_BROWSER_SESSION_GROUP_STORAGE";
inline constexpr std::string_view kDevelopmentSessionGroupStorageVariable =
    "CORVANE_TALVO_BROWSER_DEVELOPMENT_SESSION_GROUP_STORAGE";
inline constexpr std::string_view kSessionGroupDirectoryVariable = "CORVANE_TALVO_BROWSER_SESSION_GROUP_DIRECTORY";

// The largest record file, read or written.
inline constexpr std::size_t kSessionGroupRecordMaximumBytes = 1'048'576;

class BrowserSessionGroupStorage {
 public:
  // `directory` absent: storage is off and every operation fails "configuration" / "NOT_CONFIGURED".
  explicit BrowserSessionGroupStorage(std::optional<std::string> directory,
                                      SessionGroupFileCalls calls = systemSessionGroupFileCalls());

  // On when either switch is exactly "1"; the directory is the directory variable's value, checked only
  // by the first operation.
  static BrowserSessionGroupStorage makeFromEnvironment(
      const std::map<std::string, std::string, std::less<>>& environment);
  // The directory such a storage uses; none when it is off.
  static std::optional<std::string> configuredDirectory(
      const std::map<std::string, std::string, std::less<>>& environment);

  // "load": {"record", "revision"}, both null for a key never saved. Any other operation saves when the
  // stored revision equals `expectedRevision` (absent counts as null, which matches only no record):
  // {"record", "revision": the new one}, and "cleanupFailures" when a step after the committed rename
  // failed (the save stands all the same).
  std::expected<BrowserProgramJSONValue, BrowserSessionGroupStorageFailure> perform(
      const std::vector<std::string>& key, std::string_view operation,
      const std::optional<foundation::Json>& expectedRevision, const std::optional<foundation::Json>& record);

 private:
  std::expected<BrowserProgramJSONValue, BrowserSessionGroupStorageFailure> performInDirectory(
      int directory, const std::vector<std::string>& key, std::string_view operation,
      const foundation::Json& expectedRevision, const foundation::Json& record);
  std::expected<BrowserProgramJSONValue, BrowserSessionGroupStorageFailure> readRecord(int directory,
                                                                                       const std::string& name);
  std::expected<BrowserProgramJSONValue, BrowserSessionGroupStorageFailure> saveRecord(
      int directory, const std::string& name, const foundation::Json& expectedRevision, const foundation::Json& record);
  // The temporary file written, synced and renamed over the record; the warnings of a committed save
  // go to `warnings`.
  std::expected<void, BrowserSessionGroupStorageFailure> replaceRecord(int directory, const std::string& name,
                                                                       std::string_view content,
                                                                       std::vector<BrowserProgramJSONValue>& warnings);
  std::expected<void, BrowserSessionGroupStorageFailure> writeAll(int descriptor, std::string_view bytes);
  // Closes `descriptor` through the calls; a failure becomes a cleanup entry of `failure`, or the
  // failure itself when there was none.
  void closeAfter(int descriptor, std::string_view stage, std::optional<BrowserSessionGroupStorageFailure>& failure);

  const std::optional<std::string> directory_;
  const SessionGroupFileCalls calls_;
  std::mutex lock_;
};

// The record file of `key`: the SHA-256 of the key's JSON array text, in lowercase hex, and ".json".
// Nothing when the key cannot be written as JSON text.
std::optional<std::string> sessionGroupRecordFileName(const std::vector<std::string>& key);

}  // namespace browser_provider
