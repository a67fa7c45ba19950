#pragma once
// What the modes take from the program's spine, under the spine's names: the validated configuration,
// the lifecycle sockets, the peer check the entry hands in and the failure line. Replaced by the spine's
// own headers when it lands.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files/unique_descriptor.hpp"
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_helper {

enum class HelperMode { serve, processGuard, deliver, deliverSession };
enum class TrustMode { release, adhoc };

struct Configuration {
  HelperMode mode = HelperMode::serve;
  std::string socket;  // the socket path; the registry root in deliver-session mode
  std::string generation;
  std::string nonce;
  TrustMode trust = TrustMode::release;
  std::int64_t timeout = 0;  // milliseconds, 100 to 60,000
};

inline constexpr std::string_view kLifecycleHelperIdentifier = "ai.corvane.talvo.browser-lifecycle";
inline constexpr std::string_view kApplicationIdentifier = "ai.corvane.talvo";
inline constexpr int kFailureExitStatus = 74;

enum class SocketRole { client, listener };
lifecycle_protocol::Result<foundation::UniqueDescriptor> openLifecycleSocket(const Configuration& configuration,
                                                                             SocketRole role);

class PeerValidation {
 public:
  virtual ~PeerValidation() = default;
  virtual lifecycle_protocol::Result<void> validatePeer(int socket, std::string_view expectedIdentifier) const = 0;
};

void reportFailure(std::string_view code, int descriptor = 2);

}  // namespace lifecycle_helper
