#pragma once
// One validated invocation of the lifecycle helper: its mode, the socket (or, for deliver-session, the
// registry root), the runtime generation as given (letter case kept: frames are compared with it byte for
// byte), the nonce from the environment, the peer rule and the time-out every step turns into a deadline.
#include <cstdint>
#include <string>
#include <string_view>

namespace lifecycle_helper {

enum class HelperMode { serve, processGuard, deliver, deliverSession };

// "signed": peers signed by the helper's own team; "adhoc": the very same build as the helper.
enum class TrustMode { release, adhoc };

struct Configuration {
  HelperMode mode = HelperMode::serve;
  std::string socket;
  std::string generation;
  std::string nonce;
  TrustMode trust = TrustMode::release;
  std::int64_t timeout = 0;  // milliseconds, 100 to 60,000
  friend bool operator==(const Configuration&, const Configuration&) = default;
};

// The command-line names: "serve", "process-guard", "deliver", "deliver-session"; "signed", "adhoc".
std::string_view modeName(HelperMode mode);
std::string_view trustName(TrustMode trust);

}  // namespace lifecycle_helper
