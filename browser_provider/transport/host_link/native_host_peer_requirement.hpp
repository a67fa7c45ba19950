#pragma once
// Who listens on a host's socket: before the broker says a word on it, the peer must run as our user
// and be our native host, its running executable the signed manifest's entry for the host's identifier
// with the hardened flag (libs/code_identity; the Linux form of checking a running peer's code). The
// caller then requires the peer's process id to be the record's published host pid.
//
// Failures (BrowserProgramFailure) and their statuses:
//   peerCredentialUnavailable     the credential query's error number; 100 for a process id of 0 or less
//   peerIdentityMismatch          "uid": the peer runs as another user
//   peerSignatureUnavailable      -4001 the peer ended during the check; -4002 its /proc files unreadable
//   peerRequirementInvalid        the manifest or its signature cannot be read or trusted (-2xxx, -3001..-3005)
//   peerSignatureInvalid          the executable is not the entry: -3006 not listed, -3007 unreadable,
//                                 -3008 another content, or kCodeOnDiskChangedStatus for another content
//                                 whose file was replaced on disk since the peer started (an update)
//   peerHardenedRuntimeMissing    the entry lacks the flag, a tracer is attached, or the loader injects code
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "libs/code_identity/executable_identity_check.hpp"

namespace browser_provider {

// The status of a running host whose code on disk no longer matches it (the package was updated under
// it): the broker retires such a host rather than reporting it broken.
inline constexpr std::int32_t kCodeOnDiskChangedStatus = -67034;

struct CorvaneZurireviNativeHostPeer {
  pid_t processID = 0;
  uid_t userID = 0;
  friend bool operator==(const CorvaneZurireviNativeHostPeer&, const CorvaneZurireviNativeHostPeer&) = default;
};

// Reads nothing from the socket and never closes it.
std::expected<CorvaneZurireviNativeHostPeer, BrowserProgramFailure> requireNativeHostPeer(
    const wayfern::ExecutableIdentityCheck& check, int socket);

}  // namespace browser_provider
