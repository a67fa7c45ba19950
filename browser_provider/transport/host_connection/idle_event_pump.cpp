// The idle pump: while no exchange, wait or poll reads the socket, a thread of the connection reads the
// events and page clipboard calls the host sends. It waits in poll() on the socket and on its stop
// descriptor, and wakes for a clipboard answer's deadline; it never sleeps to look again.
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "browser_provider/transport/host_connection/native_host_connection.hpp"
#include "browser_provider/transport/host_link/idle_pump_step.hpp"

namespace browser_provider {
namespace {

// poll()'s time-out until `deadline`; -1 without one.
int pollTimeout(const std::optional<HostLinkClock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto remaining = secondsRemaining(*deadline, HostLinkClock::now());
  return remaining ? pollMilliseconds(*remaining) : 0;
}

}  // namespace

void CorvaneZurireviNativeHostConnection::startIdleEventPump() {
  const std::lock_guard guard(connectionLock_);
  if (idlePumpThread_ || channel_->descriptor() < 0 || pumpStop_.get() < 0) return;
  idlePumpThread_.emplace([this] {
    ::pthread_setname_np(::pthread_self(), "ct-event-pump");
    runIdleEventPump();
  });
}

bool CorvaneZurireviNativeHostConnection::idlePumpRunning() const {
  const std::lock_guard guard(connectionLock_);
  return idlePumpThread_.has_value() && channel_->descriptor() >= 0;
}

void CorvaneZurireviNativeHostConnection::runIdleEventPump() {
  for (;;) {
    int socket = -1;
    std::optional<HostLinkClock::time_point> answerDeadline;
    {
      const std::lock_guard guard(connectionLock_);
      if (channel_->idlePumpStopRequested() || channel_->descriptor() < 0) return;
      socket = channel_->descriptor();
      answerDeadline = clipboardResponses_.earliestDeadline();
    }
    std::array<::pollfd, 2> watched{::pollfd{.fd = socket, .events = POLLIN, .revents = 0},
                                     ::pollfd{.fd = pumpStop_.get(), .events = POLLIN, .revents = 0}};
    const int ready = ::poll(watched.data(), watched.size(), pollTimeout(answerDeadline));
    if (ready < 0 && errno != EINTR) {
      closeSocket();
      return;
    }
    if ((watched[1].revents & POLLIN) != 0) return;
    if (!pumpStep()) return;
  }
}

bool CorvaneZurireviNativeHostConnection::pumpStep() {
  const std::lock_guard guard(connectionLock_);
  constexpr std::string_view operation = "api.event.pump";
  const CorvaneZurireviIdlePumpRouting routing{
      // Overdue answers cost their bindings only; the socket closes only when giving their ids up failed.
      [this](HostLinkClock::time_point) { return !expireOverdueClipboardAnswers(); },
      [this](const BrowserProgramJSONValue& frame) { return validateZurireviEnvelope(frame, operation); },
      [this](const BrowserProgramJSONValue& message) { return confirmClipboardAnswerDelivery(*message.ifObject()); },
      [this](const BrowserProgramJSONValue& message) { return handleZurireviEvent(*message.ifObject()); }};
  return pumpIdleEventsOnce(*channel_, routing);
}

}  // namespace browser_provider
