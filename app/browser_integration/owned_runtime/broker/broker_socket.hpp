#pragma once
// The broker's listening socket file in the generation directory: made once (never over an existing
// entry), and later trusted or removed only while it is still the socket bound.
#include <expected>
#include <string>

#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_failure.hpp"
#include "app/browser_integration/owned_runtime/launch/file_identity.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

inline constexpr int kBrokerListenBacklog = 64;

struct BrokerListener {
  foundation::UniqueDescriptor descriptor;  // close-on-exec
  FileIdentity socket;
};

// A new listening socket at `socketPath`, mode 0600, backlog 64. `directoryInvalid` when anything is at
// the path already (nothing is removed to make room); `socketSetupFailed` for a failing step;
// `socketIdentityChanged` when the bound path is not our socket. A listen that fails removes the file
// again while it is still the one bound.
std::expected<BrokerListener, MacOSOwnedBrowserBrokerFailure> createBrokerListener(const std::string& socketPath);

// Whether the path still holds the socket bound: a socket of this user, mode 0600, with its identity.
bool isBrokerSocket(const std::string& socketPath, FileIdentity identity);

// Removes the socket file when it is still the one bound (or succeeds when it is gone);
// `socketIdentityChanged`, touching nothing, when the path holds anything else or cannot be read.
std::expected<void, MacOSOwnedBrowserBrokerFailure> removeBrokerSocket(const std::string& socketPath,
                                                                       FileIdentity identity);

}  // namespace wayfern
