#pragma once
// What the modes take from the program's spine and the lifecycle protocol library: the validated
// configuration, the one failure type, the frame transport, the sockets and the peer check. A seam until
// the spine lands; its names are the spine's.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "foundation/files/unique_descriptor.hpp"

namespace foundation {
class Json;
}

namespace wayfern::lifecycle {

struct Configuration {
  std::string mode;
  std::string socket;  // the socket path; the registry root in deliver-session mode
  std::string generation;
  std::string nonce;
  std::string trust;         // "signed" or "adhoc"
  std::int64_t timeout = 0;  // milliseconds, 100 to 60,000
};

// Every failure of the helper: a code the entry prints as its one failure line. A JSON text that does not
// parse or decode is "invalidOrFailed".
struct Failure {
  std::string code;
  friend bool operator==(const Failure&, const Failure&) = default;
};

template <class T>
using Outcome = std::expected<T, Failure>;

inline std::unexpected<Failure> fail(std::string code) { return std::unexpected(Failure{std::move(code)}); }

// Nanoseconds on the monotonic clock; all ones for none.
using Deadline = std::uint64_t;
inline constexpr Deadline kNoDeadline = ~Deadline{0};
Deadline deadlineAfterMilliseconds(std::int64_t milliseconds);
bool deadlinePassed(Deadline deadline);

inline constexpr std::size_t kFrameLimit = 65'536;
inline constexpr std::string_view kHelperIdentifier = "ai.corvane.talvo.browser-lifecycle";
inline constexpr std::string_view kApplicationIdentifier = "ai.corvane.talvo";

Outcome<void> waitForEvents(int descriptor, short events, Deadline deadline);
Outcome<std::string> readLifecycleFrame(int descriptor, Deadline deadline, bool cleanEndAllowed);
Outcome<void> writeLifecycleFrame(const foundation::Json& frame, int descriptor, Deadline deadline);

Outcome<foundation::UniqueDescriptor> openLifecycleSocket(const Configuration& configuration, bool listen);
Outcome<void> validatePeer(int socket, std::string_view trust, std::string_view expectedIdentifier);

bool isReportableText(std::string_view text);
bool isCanonicalUUIDText(std::string_view text);
void reportFailure(std::string_view code);

}  // namespace wayfern::lifecycle
