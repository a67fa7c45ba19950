#pragma once
// Proves that the process at the other end of a connected Unix socket runs one of our executables: the
// Linux form of checking a running peer's code. The peer is pinned by a process descriptor (the socket's
// own, SO_PEERPIDFD, where the kernel has it; else one opened for the SO_PEERCRED process id), and its
// executable, /proc/<pid>/exe, passes the static check (executable_identity_check.hpp) under the identifier
// asked for, with the "hardened-runtime" flag. Hardened here means what Linux can show: no tracer attached
// and no loader-injection variable (LD_PRELOAD, LD_AUDIT, LD_LIBRARY_PATH) in the environment it started
// with. The process descriptor must still show the peer running once everything is read, and its start
// time must be the one read first, so no file of /proc read belonged to a process that reused its id. This proves less than a platform check of a
// running peer: a process of the same user may still write into the peer's memory.
#include <sys/types.h>

#include <expected>
#include <optional>
#include <string_view>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/case_name.hpp"
#include "libs/code_identity/executable_identity_check.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(PeerIdentityProblem,
  credentialsUnavailable,  // no peer credentials: not a connected Unix socket
  otherUser,               // the peer runs as another user
  processUnavailable,      // no process descriptor for the peer, or it ended during the check
  processUnreadable,       // its executable, status or environment in /proc cannot be read
  traced,                  // a tracer is attached to it
  loaderInjection,         // its environment carries a variable that makes the loader run other code
  executableRefused        // its executable fails the static check
);

struct PeerIdentityRefusal {
  PeerIdentityProblem problem = PeerIdentityProblem::credentialsUnavailable;
  // Why the executable was refused, for executableRefused.
  std::optional<ExecutableIdentityRefusal> executable;
  friend bool operator==(const PeerIdentityRefusal&, const PeerIdentityRefusal&) = default;
};

struct PeerIdentity {
  pid_t processID = 0;
  // The peer's process descriptor: signals and waits through it reach this process, whatever reuses its id.
  foundation::UniqueDescriptor process;
};

// `label` names the peer in the executable's refusal; `identifier` is the manifest entry it must match.
std::expected<PeerIdentity, PeerIdentityRefusal> verifySocketPeer(const ExecutableIdentityCheck& check, int socket,
                                                                  std::string_view label, std::string_view identifier);

// The same checks for the process running under `processID` now, pinned by a process descriptor of its own
// (the one handed back): for a process known by its id only, such as a peer's parent.
std::expected<PeerIdentity, PeerIdentityRefusal> verifyRunningProcess(const ExecutableIdentityCheck& check,
                                                                      pid_t processID, std::string_view label,
                                                                      std::string_view identifier);

}  // namespace wayfern
