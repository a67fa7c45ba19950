#include "lifecycle_helper/guard/process_guard.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/text/uuid.hpp"
#include "lifecycle_helper/modes/frame_members.hpp"

namespace wayfern::lifecycle {
namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr unsigned kSignalledEndSeconds = 12;
volatile sig_atomic_t alarmArmed = 0;

// A signalled guard keeps relaying for at most 12 more seconds; the alarm's default action then ends it.
// Only the first signal arms it, so repeated signals cannot postpone the end.
void armEndAlarm(int) {
  if (alarmArmed == 0) {
    alarmArmed = 1;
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

// The same rejection checks the service's reply must pass before the parent sees it.
Outcome<Json> decodeRejection(const Json& reply, const Configuration& configuration, std::string_view registrationId) {
  const JsonObject& object = *reply.ifObject();
  if (!hasOnlyMembers(object, {"version", "kind", "generation", "registrationId", "code", "operation", "errno"})) {
    return fail("schemaInvalid");
  }
  const auto version = integerMember(reply, "version");
  const std::string* generation = reply.findString("generation");
  const std::string* id = reply.findString("registrationId");
  const std::string* code = reply.findString("code");
  const std::string* operation = reply.findString("operation");
  const auto errorNumber = integerMember(reply, "errno");
  if (!version || !generation || !id || !code || !operation || !errorNumber || *errorNumber < INT32_MIN ||
      *errorNumber > INT32_MAX) {
    return fail("invalidOrFailed");
  }
  if (object.size() != 7 || *version != 1 || *generation != configuration.generation || *id != registrationId ||
      *code != "registrationResourceUnavailable" ||
      (*operation != "kqueue" && *operation != "closeOnExec" && *operation != "registerProcessExit") ||
      *errorNumber <= 0) {
    return fail("processFrameInvalid");
  }
  return reply;
}

class Guard {
 public:
  Guard(const Configuration& configuration, int socket)
      : configuration_(configuration), socket_(socket), registrationId_(foundation::Uuid::random().lowercaseText()) {}

  Outcome<void> run() {
    const Json registration(JsonObject{{"version", 1},
                                       {"kind", "register"},
                                       {"generation", configuration_.generation},
                                       {"nonce", configuration_.nonce},
                                       {"registrationId", registrationId_}});
    if (auto written = writeLifecycleFrame(registration, socket_, deadline()); !written) return written;
    const auto bytes = readLifecycleFrame(socket_, deadline(), false);
    if (!bytes) return std::unexpected(bytes.error());
    const auto reply = parseFrameObject(*bytes);
    if (!reply && reply.error().code != "schemaInvalid") return std::unexpected(reply.error());
    if (reply && reply->findString("kind") != nullptr && *reply->findString("kind") == "rejected") {
      const auto rejection = decodeRejection(*reply, configuration_, registrationId_);
      if (!rejection) return std::unexpected(rejection.error());
      return writeLifecycleFrame(*rejection, STDOUT_FILENO, deadline());
    }
    const auto registered = decode(*bytes, "registered");
    if (!registered) return std::unexpected(registered.error());
    if (auto written = writeLifecycleFrame(*registered, STDOUT_FILENO, deadline()); !written) return written;
    return relayUntilClosed();
  }

 private:
  Deadline deadline() const { return deadlineAfterMilliseconds(configuration_.timeout); }

  Outcome<Json> decode(std::string_view bytes, std::optional<std::string_view> kind) const {
    return decodeProcessFrame(bytes, kind, configuration_, registrationId_);
  }

  Outcome<Json> readFrom(int descriptor, std::optional<std::string_view> kind) const {
    const auto bytes = readLifecycleFrame(descriptor, deadline(), false);
    if (!bytes) return std::unexpected(bytes.error());
    return decode(*bytes, kind);
  }

  Outcome<void> relayUntilClosed() {
    while (true) {
      std::array<pollfd, 2> channels{pollfd{socket_, POLLIN, 0}, pollfd{STDIN_FILENO, POLLIN, 0}};
      const int ready = ::poll(channels.data(), channels.size(), -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return fail("processGuardPollFailed");
      if (channels[0].revents != 0) {
        const auto shutdown = readFrom(socket_, "shutdown");
        if (!shutdown) return std::unexpected(shutdown.error());
        if (shutdownSeen_) return fail("processShutdownRepeated");
        if (auto written = writeLifecycleFrame(*shutdown, STDOUT_FILENO, deadline()); !written) return written;
        shutdownSeen_ = true;
      }
      if (channels[1].revents != 0) return closingHandshake();
    }
  }

  Outcome<void> closingHandshake() {
    const auto closed = readFrom(STDIN_FILENO, "closed");
    if (!closed) return std::unexpected(closed.error());
    if (auto written = writeLifecycleFrame(*closed, socket_, deadline()); !written) return written;
    auto answer = readFrom(socket_, std::nullopt);
    if (!answer) return std::unexpected(answer.error());
    // The service's shutdown crossed the parent's "closed": it needs no passing on any more.
    if (*answer->findString("kind") == "shutdown" && !shutdownSeen_) {
      answer = readFrom(socket_, std::nullopt);
      if (!answer) return std::unexpected(answer.error());
    }
    if (*answer->findString("kind") != "ack") return fail("processCloseAckInvalid");
    return writeLifecycleFrame(*answer, STDOUT_FILENO, deadline());
  }

  const Configuration& configuration_;
  const int socket_;
  const std::string registrationId_;
  bool shutdownSeen_ = false;
};

}  // namespace

Outcome<Json> decodeProcessFrame(std::string_view bytes, std::optional<std::string_view> expectedKind,
                                 const Configuration& configuration, std::string_view registrationId) {
  auto frame = parseFrameObject(bytes);
  if (!frame) return frame;
  const JsonObject& object = *frame->ifObject();
  if (!hasOnlyMembers(object, {"version", "kind", "generation", "registrationId"})) return fail("schemaInvalid");
  if (object.size() != 4) return fail("processFrameInvalid");
  const auto version = integerMember(*frame, "version");
  const std::string* kind = frame->findString("kind");
  const std::string* generation = frame->findString("generation");
  const std::string* id = frame->findString("registrationId");
  if (!version || !kind || !generation || !id) return fail("invalidOrFailed");
  if (*version != 1 || *generation != configuration.generation || *id != registrationId ||
      (expectedKind && *kind != *expectedKind)) {
    return fail("processFrameInvalid");
  }
  return frame;
}

Outcome<void> runProcessGuard(const Configuration& configuration) {
  if (configuration.trust != "signed") return fail("processGuardRequiresReleaseTrust");
  installSignalHandlers();
  const auto socket = openLifecycleSocket(configuration, false);
  if (!socket) return std::unexpected(socket.error());
  if (auto admitted = validatePeer(socket->get(), configuration.trust, kApplicationIdentifier); !admitted) {
    return admitted;
  }
  return Guard(configuration, socket->get()).run();
}

}  // namespace wayfern::lifecycle
