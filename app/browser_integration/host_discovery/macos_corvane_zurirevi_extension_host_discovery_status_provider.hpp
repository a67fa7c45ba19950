#pragma once
// Which native-messaging hosts are running: each running host publishes a discovery record (a small JSON
// file) in the record directory and listens on a socket in the socket directory. Every record, its socket
// and its process are checked; a host is reported when all three are there. Missing directories, sockets
// and ended processes only leave hosts out; anything that is not provably the hosts' own (a directory or
// file of another user or mode, a link, a record that breaks the format, a socket of another user) fails
// the whole probe. Never connects to a socket and never changes a file.
//
// Both directories are opened without following links and pinned by their descriptors: the listing and
// every read go through them, and their identity is checked again after the listing and after the reads,
// so a directory replaced while the probe runs is a failure rather than a wrong reading.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/browser_integration/integration_status/corvane_zurirevi_browser_integration_snapshot.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneZurireviExtensionHostDiscoveryProbeFailure,
  invalidLocation,
  directoryStatusUnavailable,
  directorySecurityInvalid,
  directoryOpenFailed,
  directoryIdentityChanged,
  directoryEnumerationFailed,
  recordLimitExceeded,
  recordNameInvalid,
  recordOpenFailed,
  recordSecurityInvalid,
  recordIdentityChanged,
  recordTruncated,
  recordReadFailed,
  recordJSONInvalid,
  recordSchemaInvalid,
  recordIdentityInvalid,
  socketPathInvalid,
  socketStatusUnavailable,
  socketSecurityInvalid
);

using ExtensionHostConnections = std::optional<std::vector<CorvaneZurireviExtensionHostConnectionEvidence>>;

class CorvaneZurireviExtensionHostDiscoveryStatusProviding {
 public:
  virtual ~CorvaneZurireviExtensionHostDiscoveryStatusProviding() = default;
  // Nothing when no host is published and alive; else the live hosts in the order of their record names.
  virtual std::expected<ExtensionHostConnections, CorvaneZurireviExtensionHostDiscoveryProbeFailure> connections()
      const = 0;
};

class MacOSCorvaneZurireviExtensionHostDiscoveryStatusProvider final
    : public CorvaneZurireviExtensionHostDiscoveryStatusProviding {
 public:
  // kill(2): a host counts as alive when signal 0 reaches it or is refused (EPERM: another user's process).
  using ProcessSignal = int (*)(pid_t, int);

  static constexpr std::size_t kMaximumRecords = 32;
  static constexpr std::size_t kMaximumRecordBytes = 65'536;

  // `teamIdentifier`: the signing team every record must name, the one the host is signed with.
  MacOSCorvaneZurireviExtensionHostDiscoveryStatusProvider(std::filesystem::path recordDirectoryURL,
                                                           std::filesystem::path socketDirectoryURL,
                                                           std::string teamIdentifier,
                                                           ProcessSignal signal = nullptr);

  std::expected<ExtensionHostConnections, CorvaneZurireviExtensionHostDiscoveryProbeFailure> connections()
      const override;

 private:
  std::filesystem::path recordDirectoryURL_;
  std::filesystem::path socketDirectoryURL_;
  std::string teamIdentifier_;
  ProcessSignal signal_;
};

}  // namespace wayfern
