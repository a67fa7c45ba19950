#pragma once
// The host's side of the record directory: the check that makes a directory private before anything is
// put in it, and the store that writes one record and later removes exactly the file it wrote.
//
// A record is written under a hidden temporary name (".<discoveryId>.<random uuid>.tmp", created
// exclusively with mode 0600), flushed, and moved to "<discoveryId>.json" by a rename that never replaces
// anything, so a reader sees no record or a complete one and two hosts never overwrite each other.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>

#include "libs/native_host_discovery/discovery_record.hpp"
#include "libs/native_host_discovery/discovery_store_failure.hpp"

namespace native_host_discovery {

// A file as lstat names it: the same path may later name another file.
struct CorvaneZurireviNativeHostFileIdentity {
  std::uint32_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const CorvaneZurireviNativeHostFileIdentity&,
                         const CorvaneZurireviNativeHostFileIdentity&) = default;
};

struct CorvaneZurireviNativeHostDiscoveryPublication {
  std::filesystem::path recordPath;
  CorvaneZurireviNativeHostFileIdentity fileIdentity;
  friend bool operator==(const CorvaneZurireviNativeHostDiscoveryPublication&,
                         const CorvaneZurireviNativeHostDiscoveryPublication&) = default;
};

// Creates the directory and its missing parents (each new one 0700), then trusts it only as a real
// directory of the effective user with mode 0700. A symbolic link is refused before any mode is changed
// (the directory is opened without following one), so a planted link never makes us change its target.
// An existing directory of ours with another mode is set to 0700. Reasons: "create-failed",
// "chmod-failed", "identity-or-mode-mismatch".
std::expected<void, DiscoveryStoreFailure> ensureSecureDirectory(const std::filesystem::path& directory);

class CorvaneZurireviNativeHostDiscoveryStore {
 public:
  // `recordDirectory` has passed ensureSecureDirectory.
  explicit CorvaneZurireviNativeHostDiscoveryStore(std::filesystem::path recordDirectory);

  // Fails with discoveryWriteFailed: 17 when anything already has the record's name, 22 when the
  // discovery id cannot name a file, 1 when the written file is not a 0600 regular file of ours, else the
  // system's error. Nothing is left behind on failure, except the file itself after that last check.
  std::expected<CorvaneZurireviNativeHostDiscoveryPublication, DiscoveryStoreFailure> publish(
      const CorvaneZurireviNativeHostDiscoveryRecord& record) const;

  // Removes the record only while its path still names the file `publish` wrote (device, inode, owner,
  // regular file); a missing file is success. Another file at the path fails with discoveryCleanupFailed
  // code 1 and stays.
  std::expected<void, DiscoveryStoreFailure> remove(
      const CorvaneZurireviNativeHostDiscoveryPublication& publication) const;

  const std::filesystem::path& recordDirectory() const { return recordDirectory_; }

 private:
  std::filesystem::path recordDirectory_;
};

// The identity of what lstat finds at the path when it is a regular file of the effective user (and, for
// `socket`, a socket instead): the check both the store and the host's socket clean-up make before they
// remove anything.
bool isOwnFileWithIdentity(const struct ::stat& status, const CorvaneZurireviNativeHostFileIdentity& identity,
                           bool socket);
CorvaneZurireviNativeHostFileIdentity fileIdentityOf(const struct ::stat& status);

}  // namespace native_host_discovery
