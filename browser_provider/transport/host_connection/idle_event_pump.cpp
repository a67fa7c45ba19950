// The idle pump: while no exchange, wait or poll reads the socket, a thread of the connection reads the
// events and page clipboard calls the host sends. It waits in poll() on the socket and on its stop
// descriptor, and wakes for a clipboard answer's deadline; it never sleeps to look again.
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "browser_provider/transport/host_connection/native_host_connection.hpp"

namespace browser_provider {
namespace {

constexpr auto kPumpFrameWait = std::chrono::milliseconds(100);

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
    if (!pumpIdleEventsOnce()) return;
  }
}

bool CorvaneZurireviNativeHostConnection::pumpIdleEventsOnce() {
  const std::lock_guard guard(connectionLock_);
  if (channel_->idlePumpStopRequested() || channel_->descriptor() < 0) return false;
  if (!expireOverdueClipboardAnswers()) return false;
  // Someone else may have read what woke the pump while it waited for the lock.
  ::pollfd watched{.fd = channel_->descriptor(), .events = POLLIN, .revents = 0};
  if (::poll(&watched, 1, 0) <= 0) return true;
  if ((watched.revents & POLLIN) == 0) {
    closeSocket();
    return false;
  }
  constexpr std::string_view operation = "api.event.pump";
  auto frame = readFrameBeforeDeadline(channel_->descriptor(), HostLinkClock::now() + kPumpFrameWait, operation);
  if (frame && handleUncorrelatedFrame(*frame, operation)) return true;
  closeSocket();
  return false;
}

}  // namespace browser_provider
