#pragma once
// The file layer beneath the native-messaging manifest store: it reads, creates, replaces and removes the
// small files the store keeps, and ensures their folders, so that nothing the application cannot prove
// to be its own is ever overwritten or removed. No symbolic link is followed; every folder and file is
// checked for type, owner (the effective user) and mode, and checked again through the descriptor that
// was opened; a file reaches its name only by an atomic rename from a temporary file in the same folder,
// and is replaced or removed only while its content is still the content the caller expects (otherwise
// it is put back). The folder is synced after each move into, within or out of it.
#include <sys/stat.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest_failure.hpp"
#include "app/browser_integration/native_messaging/owned_file_system_calls.hpp"

namespace wayfern {

// What a folder's or a file's permission bits must be.
enum class OwnedPathPolicy {
  // Folders exactly 0700 (repaired to it when ensured), files exactly 0600: the ownership folders and
  // the receipts.
  exactPrivate,
  // Folders owner read, write and search with no set-id or sticky bit, group and others free; files 0600.
  ownerFullAccess,
  // Folders unchecked, files 0600: the folder of a file being removed.
  anyMode,
  // Folders as ownerFullAccess, files 0600 or 0644: Chrome's NativeMessagingHosts folder and manifests.
  manifestReadable,
};

class OwnedFileOperations {
 public:
  using Failure = CorvaneZurireviNativeMessagingManifestFailure;
  template <class T = void>
  using Result = std::expected<T, Failure>;

  // No file larger than this is read or written.
  static constexpr std::size_t kMaximumFileBytes = 65536;

  explicit OwnedFileOperations(OwnedFileSystemCalls& calls = OwnedFileSystemCalls::system()) : calls_(&calls) {}

  // The path itself when it is absolute, not "/", without NUL and in standard form.
  static Result<std::string> validatedOwnershipDirectoryPath(std::string_view path);

  Result<> verifyOwnedDirectory(const struct stat& status, const std::string& path, OwnedPathPolicy policy) const;
  Result<> repairOwnedDirectoryPermissions(const std::string& path, const struct stat& status) const;
  Result<> verifyExistingAncestorDirectory(const struct stat& status, const std::string& path) const;
  // Afterwards the folder exists and satisfies the policy; missing folders are made with mode 0700.
  Result<> ensureOwnedDirectory(const std::string& path, OwnedPathPolicy policy) const;
  // True when the folder exists and satisfies the policy, false when nothing is at the path.
  Result<bool> ownedDirectoryExists(const std::string& path, OwnedPathPolicy policy) const;
  static Result<> verifyOwnedRegularFile(const struct stat& status, const std::string& path, OwnedPathPolicy policy);
  // The file's bytes, or nothing when nothing is at the path.
  Result<std::optional<std::string>> readOwnedFileIfPresent(const std::string& path, OwnedPathPolicy policy) const;
  Result<> writeAllBytes(std::string_view bytes, int descriptor, const std::string& path) const;
  Result<> writeTemporaryFile(std::string_view bytes, const std::string& path) const;
  Result<> fsyncDirectory(const std::string& path) const;
  // Creates the target (`expectedCurrent` nothing: it must not exist) or replaces it (only while its
  // content is exactly `expectedCurrent`).
  Result<> replaceOwnedFile(std::string_view newBytes, const std::string& target,
                            const std::optional<std::string_view>& expectedCurrent, OwnedPathPolicy policy) const;
  Result<> restoreStagedFile(const std::string& staged, const std::string& target) const;
  // Removes the target only while its content is exactly `expectedBytes`.
  Result<> removeOwnedFile(const std::string& target, std::string_view expectedBytes, OwnedPathPolicy policy) const;

 private:
  OwnedFileSystemCalls* calls_;
};

// "." + the file's name + "." + a fresh lowercase UUID + `suffix` (".tmp", ".removing"), beside the file.
std::string transientSiblingPath(const std::string& target, std::string_view suffix);

}  // namespace wayfern
