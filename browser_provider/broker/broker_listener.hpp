#pragma once
// The broker socket's listener: the one the starter bound and handed over as descriptor 0, or one made
// here in a directory only this user reaches.
#include <expected>
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline constexpr int kBrokerListenBacklog = 64;

// Descriptor 0 when it is a Unix stream socket bound to `socketPath` (or to its short name through its
// directory, for a path too long for the address) and it listens; else
// `bridgeHandshakeInvalid` ("inherited-broker-listener-invalid"). Creates and removes nothing.
std::expected<int, BrowserProgramFailure> adoptInheritedBrokerListener(const std::string& socketPath);

// A new listening socket at `socketPath`, file mode 0600, replacing a stale socket there (any other
// file stays and the bind fails on it). The path's directory must be ours, a real directory with mode
// 0700 (`discoveryDirectoryInvalid`, checked before anything is removed); a failing system call is
// `socketOperationFailed` with the step's name, the socket file removed again once the bind made it.
std::expected<int, BrowserProgramFailure> createBrokerListener(const std::string& socketPath);

}  // namespace browser_provider
