#pragma once
// What the modes take from the program's spine: the validated configuration, the lifecycle sockets, the
// peer check and the failure line. A seam until the spine lands; its names are the spine's.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files/unique_descriptor.hpp"
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_helper {

struct Configuration {
  std::string mode;
  std::string socket;  // the socket path; the registry root in deliver-session mode
  std::string generation;
  std::string nonce;
  std::string trust;         // "signed" or "adhoc"
  std::int64_t timeout = 0;  // milliseconds, 100 to 60,000
};

inline constexpr std::string_view kHelperIdentifier = "ai.corvane.talvo.browser-lifecycle";
inline constexpr std::string_view kApplicationIdentifier = "ai.corvane.talvo";

// A listening socket at the configured path, or one connected to it within the time-out.
lifecycle_protocol::Result<foundation::UniqueDescriptor> openLifecycleSocket(const Configuration& configuration,
                                                                             bool listen);
// Admits the process at the other end of `socket` when it runs as this user and carries `identifier`
// under the trust rule.
lifecycle_protocol::Result<void> validatePeer(int socket, std::string_view trust, std::string_view identifier);
// The one failure line on standard error.
void reportFailure(std::string_view code);

}  // namespace lifecycle_helper
