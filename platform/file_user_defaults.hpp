#pragma once
// User defaults kept as one JSON object file per domain, <directory>/<domain>.json (mode 0600),
// rewritten atomically on every change.
//
// Other processes may change the same file: before every read and change the store compares the
// file's identity (device, inode, size, times) with what it last loaded and reloads when it differs,
// so a change builds on the newest file. Two processes that change the same domain at the same
// instant are not serialised; the later whole-file write wins.
//
// A file that cannot be loaded is never overwritten: opening fails, and so does every later change,
// until the file is repaired or set aside with setAsideUnloadableFile. Reads keep serving the values
// last loaded.
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/user_defaults.hpp"

namespace platform {

class ApplicationLocations;

class FileUserDefaults final : public UserDefaults {
 public:
  static constexpr std::size_t kMaximumFileBytes = 4 * 1024 * 1024;

  // Loads <directory>/<domain>.json; a missing file is an empty domain. The directory is created
  // (mode 0700) only when the first change is saved.
  static std::expected<std::unique_ptr<FileUserDefaults>, UserDefaultsFailure> open(std::filesystem::path directory,
                                                                                    std::string_view domain);
  // In the user's configuration directory, <config home>/corvane-talvo.
  static std::expected<std::unique_ptr<FileUserDefaults>, UserDefaultsFailure> openForUser(
      const ApplicationLocations& locations, std::string_view domain);

  // Renames the domain's file to <domain>.json.corrupt-<UTC time of now>, never replacing an existing
  // file, so that the domain opens empty afterwards. Gives the new path.
  static std::expected<std::filesystem::path, UserDefaultsFailure> setAsideUnloadableFile(
      const std::filesystem::path& directory, std::string_view domain, std::chrono::system_clock::time_point now);

  const std::filesystem::path& file() const { return file_; }

  std::optional<foundation::Json> value(std::string_view key) const override;
  // A failure to save leaves the change unapplied; when only the directory's sync failed, the new
  // content is already in the file and shows from the next read on.
  std::expected<void, UserDefaultsFailure> remove(std::string_view key) override;

 protected:
  std::expected<void, UserDefaultsFailure> store(std::string key, foundation::Json value) override;

 private:
  struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  };

  FileUserDefaults(std::string domain, std::filesystem::path directory);

  static FileIdentity identityOf(const struct ::stat& status);

  // Reloads the file when it is not the one last loaded.
  std::expected<void, UserDefaultsFailure> refreshLocked() const;
  std::expected<void, UserDefaultsFailure> saveLocked(foundation::JsonObject next);
  UserDefaultsFailure failure(UserDefaultsFailure::Kind kind, std::string reason) const;

  const std::string domain_;
  const std::filesystem::path directory_;
  const std::filesystem::path file_;

  mutable std::mutex mutex_;
  mutable foundation::JsonObject values_;
  // What `values_` was loaded from; nothing when the file must be read again.
  mutable std::optional<FileIdentity> loadedIdentity_;
  // Why the file with `loadedIdentity_` could not be loaded; `values_` are then from an earlier file.
  mutable std::optional<UserDefaultsFailure> loadFailure_;
};

}  // namespace platform
