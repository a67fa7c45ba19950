#include "lifecycle_helper/guard/process_guard.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "foundation/text/uuid.hpp"
#include "libs/lifecycle_protocol/frame_reading.hpp"
#include "libs/lifecycle_protocol/frame_transport.hpp"
#include "libs/lifecycle_protocol/lifecycle_identifiers.hpp"
#include "lifecycle_helper/sockets/lifecycle_socket.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::Decoded;
using lifecycle_protocol::LifecycleError;
using lifecycle_protocol::ProcessFrame;

constexpr unsigned kSignalledEndSeconds = 12;
volatile sig_atomic_t endAlarmArmed = 0;

// A signalled guard keeps relaying for at most 12 more seconds; the alarm's default action then ends it.
// Only the first signal arms it, so repeated signals cannot postpone the end.
void armEndAlarm(int) {
  if (endAlarmArmed == 0) {
    endAlarmArmed = 1;
    ::alarm(kSignalledEndSeconds);
  }
}

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = armEndAlarm;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

std::unexpected<LifecycleError> refuse(std::string_view code) {
  return std::unexpected(LifecycleError(lifecycle_protocol::Failure{std::string(code)}));
}

template <class T>
std::unexpected<LifecycleError> passOn(lifecycle_protocol::Result<T>&& result) {
  return std::unexpected(LifecycleError(std::move(result).error()));
}

class Guard {
 public:
  Guard(const Configuration& configuration, int socket)
      : configuration_(configuration), socket_(socket), registrationId_(foundation::Uuid::random().lowercaseText()) {}

  Decoded<void> run() {
    const lifecycle_protocol::ProcessRegistration registration{
        .generation = configuration_.generation, .nonce = configuration_.nonce, .registrationId = registrationId_};
    if (auto written = write(toJSON(registration), socket_); !written) return written;
    auto bytes = lifecycle_protocol::readLifecycleFrame(socket_, deadline(), false);
    if (!bytes) return passOn(std::move(bytes));
    auto reply = lifecycle_protocol::readRegistrationReply(*bytes, configuration_.generation, registrationId_);
    if (!reply) return std::unexpected(std::move(reply).error());
    // A rejected parent learns from the frame that it is not registered; the run still ends in order.
    if (const auto* rejection = std::get_if<lifecycle_protocol::ProcessRegistrationRejection>(&*reply)) {
      return write(toJSON(*rejection), STDOUT_FILENO);
    }
    if (auto written = write(toJSON(std::get<ProcessFrame>(*reply)), STDOUT_FILENO); !written) return written;
    return relayUntilClosed();
  }

 private:
  lifecycle_protocol::MonotonicDeadline deadline() const {
    return lifecycle_protocol::deadlineAfterMilliseconds(configuration_.timeout);
  }

  Decoded<void> write(const foundation::Json& frame, int descriptor) const {
    auto written = lifecycle_protocol::writeLifecycleFrame(frame, descriptor, deadline());
    if (!written) return passOn(std::move(written));
    return {};
  }

  Decoded<ProcessFrame> readFrom(int descriptor, std::optional<std::string_view> kind) const {
    auto bytes = lifecycle_protocol::readLifecycleFrame(descriptor, deadline(), false);
    if (!bytes) return passOn(std::move(bytes));
    return lifecycle_protocol::readProcessFrame(*bytes, {configuration_.generation, registrationId_, kind});
  }

  Decoded<void> relayUntilClosed() {
    while (true) {
      std::array<pollfd, 2> channels{pollfd{socket_, POLLIN, 0}, pollfd{STDIN_FILENO, POLLIN, 0}};
      const int ready = ::poll(channels.data(), channels.size(), -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return refuse("processGuardPollFailed");
      if (channels[0].revents != 0) {
        auto shutdown = readFrom(socket_, "shutdown");
        if (!shutdown) return std::unexpected(std::move(shutdown).error());
        if (shutdownSeen_) return refuse("processShutdownRepeated");
        if (auto written = write(toJSON(*shutdown), STDOUT_FILENO); !written) return written;
        shutdownSeen_ = true;
      }
      if (channels[1].revents != 0) return closingHandshake();
    }
  }

  Decoded<void> closingHandshake() {
    auto closed = readFrom(STDIN_FILENO, "closed");
    if (!closed) return std::unexpected(std::move(closed).error());
    if (auto written = write(toJSON(*closed), socket_); !written) return written;
    auto answer = readFrom(socket_, std::nullopt);
    // The service's shutdown crossed the parent's "closed": the parent has closed already.
    if (answer && answer->kind == "shutdown" && !shutdownSeen_) answer = readFrom(socket_, std::nullopt);
    if (!answer) return std::unexpected(std::move(answer).error());
    if (answer->kind != "ack") return refuse("processCloseAckInvalid");
    return write(toJSON(*answer), STDOUT_FILENO);
  }

  const Configuration& configuration_;
  const int socket_;
  const std::string registrationId_;
  bool shutdownSeen_ = false;
};

}  // namespace

Decoded<void> guardParentProcess(const Configuration& configuration, const PeerValidation& peers) {
  if (configuration.trust != TrustMode::release) return refuse("processGuardRequiresReleaseTrust");
  installSignalHandlers();
  auto socket = openLifecycleSocket(configuration, SocketRole::client);
  if (!socket) return passOn(std::move(socket));
  if (auto admitted = peers.validatePeer(socket->get(), lifecycle_protocol::kApplicationIdentifier); !admitted) {
    return passOn(std::move(admitted));
  }
  return Guard(configuration, socket->get()).run();
}

}  // namespace lifecycle_helper
