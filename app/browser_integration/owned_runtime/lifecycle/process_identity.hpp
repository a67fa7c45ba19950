#pragma once
// One process of a registration as the service knows it: its id and, where one could be opened, a
// process descriptor (pidfd), the Linux form of an audit token: a signal sent through it reaches this
// process only, never a later one that got the same id. Without a descriptor, `unavailable` says why.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

struct ProcessIdentity {
  pid_t pid = 0;
  std::shared_ptr<const foundation::UniqueDescriptor> token;
  // "auditTokenPIDMismatch", or "taskName=" / "taskAuditToken=" / "peerAuditToken=" and the error number.
  std::optional<std::string> unavailable;
};

enum class ProcessProbe { running, gone, unknown };

// The identity of `pid`: with `peerDescriptor` (the connected peer's own process descriptor, already tied
// to the peer) that one, else one opened for the id. A descriptor that names another process is dropped
// ("auditTokenPIDMismatch"). Never fails.
ProcessIdentity captureProcessIdentity(pid_t pid, std::shared_ptr<const foundation::UniqueDescriptor> peerDescriptor);

// Sends `signal` (0 only probes) through the identity's descriptor: gone when the process has ended,
// unknown without a descriptor or on any other error.
ProcessProbe signalProcess(const ProcessIdentity& identity, int signal);

}  // namespace wayfern
