#pragma once
// The broker's scan of the native hosts' discovery records. It reads each record under strict file rules
// (owner, type and mode checked without following links, the file opened without following one and
// compared by device and inode with what was checked, exactly its size read), drops records whose host
// has ended, and turns every unusable record into an issue instead of failing the scan. It never
// creates, repairs or removes anything: the directories, records and sockets are the hosts'.
//
// The location, the record and its JSON are the ones the host writes with (libs/native_host_discovery).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/transport/host_link/host_process_liveness.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"

namespace browser_provider {

using CorvaneZurireviBrowserDiscoveryLocation = native_host_discovery::CorvaneZurireviNativeHostDiscoveryLocation;
using CorvaneZurireviBrowserDiscoveryRecord = native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord;

inline constexpr std::size_t kMaximumDiscoveryRecordFiles = 32;
inline constexpr std::int64_t kMaximumDiscoveryRecordBytes = 65'536;
inline constexpr std::size_t kMaximumDiscoveryIdentityCharacters = 1'024;
// The older bridge protocol still passes discovery: the connection attempt refuses it so the broker
// retires that host.
inline constexpr std::string_view kRetiredBridgeProtocolVersion = "1.0.0";

// One unusable record file: the failure, and the record when it was read before it failed validation
// (the issue then names its browser instance and connection).
struct CorvaneZurireviBrowserDiscoveryIssue {
  BrowserProgramFailure failure;
  std::optional<CorvaneZurireviBrowserDiscoveryRecord> record;
};

struct CorvaneZurireviBrowserDiscoveryScan {
  std::vector<CorvaneZurireviBrowserDiscoveryRecord> records;  // in the order of their file names
  std::vector<CorvaneZurireviBrowserDiscoveryIssue> issues;
};

struct CorvaneZurireviBrowserDiscoveryRecordFile {
  CorvaneZurireviBrowserDiscoveryRecord record;
  std::filesystem::path file;
};

// The host's socket path with "." and ".." removed: the path validation checks and the one to connect
// to, so a link planted on the way cannot send the connection elsewhere than what was checked.
std::filesystem::path standardizedSocketPath(const CorvaneZurireviBrowserDiscoveryRecord& record);

class CorvaneZurireviBrowserDiscoveryStore {
 public:
  // `signingTeamIdentifier`: the team every record must name, the team of the build's signing key.
  CorvaneZurireviBrowserDiscoveryStore(CorvaneZurireviBrowserDiscoveryLocation location,
                                       std::string signingTeamIdentifier,
                                       const CorvaneZurireviBrowserHostProcessLivenessReading& liveness);

  // Usable records and one issue per unusable file. Fails only with discoveryDirectoryInvalid (a
  // directory that is not the user's own 0700 directory, or cannot be listed) or
  // instanceInventoryLimitExceeded (more than 32 record files, before any is opened). A missing record
  // directory is an empty scan.
  std::expected<CorvaneZurireviBrowserDiscoveryScan, BrowserProgramFailure> loadRecords() const;

  // The record in `fileName` of the record directory; failures are discoveryRecordInvalid with the
  // file's path and the reason.
  std::expected<CorvaneZurireviBrowserDiscoveryRecordFile, BrowserProgramFailure> readRecordFile(
      std::string_view fileName) const;

  // Identity, versions and the socket: discoveryRecordInvalid ("identity-or-version-invalid",
  // "socket-outside-owned-directory", or "owner-type-or-mode-mismatch" with the socket's path).
  std::expected<void, BrowserProgramFailure> validateRecord(const CorvaneZurireviBrowserDiscoveryRecord& record,
                                                            const std::filesystem::path& file) const;

  const CorvaneZurireviBrowserDiscoveryLocation& location() const { return location_; }

 private:
  CorvaneZurireviBrowserDiscoveryLocation location_;
  std::string signingTeamIdentifier_;
  const CorvaneZurireviBrowserHostProcessLivenessReading* liveness_;
};

}  // namespace browser_provider
