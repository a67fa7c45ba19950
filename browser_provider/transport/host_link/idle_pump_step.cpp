#include "browser_provider/transport/host_link/idle_pump_step.hpp"

#include <poll.h>

namespace browser_provider {
namespace {

// Steps 5 to 8 once the socket is readable; false when the message has no place.
std::expected<bool, BrowserProgramFrameReadFailure> takeMessage(CorvaneZurireviHostChannel& channel,
                                                                const CorvaneZurireviIdlePumpRouting& routing) {
  if (auto configured = configureSocketTimeouts(channel.descriptor(), kIdlePumpReadTimeoutSeconds); !configured) {
    return std::unexpected(configured.error());
  }
  auto frame = readFrame(channel.descriptor(), kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
  if (!frame) return std::unexpected(frame.error());
  auto message = routing.envelope(*frame);
  if (!message) return std::unexpected(message.error());
  auto confirmed = routing.clipboardConfirmation(*message);
  if (!confirmed) return std::unexpected(confirmed.error());
  if (!*confirmed) {
    const auto* kind = message->findString("kind");
    const auto* requestID = message->findString("requestId");
    if (kind && *kind == "api:event") {
      if (auto routed = routing.event(*message); !routed) return std::unexpected(routed.error());
    } else if (!requestID || !channel.takeAbandonedRequest(*requestID)) {
      return false;
    }
  }
  if (auto configured = configureSocketTimeouts(channel.descriptor(), kDefaultHostSocketTimeoutSeconds); !configured) {
    return std::unexpected(configured.error());
  }
  return true;
}

}  // namespace

bool pumpIdleEventsOnce(CorvaneZurireviHostChannel& channel, const CorvaneZurireviIdlePumpRouting& routing) {
  if (channel.idlePumpStopRequested() || channel.descriptor() < 0) return false;
  ::pollfd watched{.fd = channel.descriptor(), .events = POLLIN | POLLHUP, .revents = 0};
  const int ready = ::poll(&watched, 1, 0);
  if (ready == 0) {
    if (!routing.clipboardAnswerOverdue(HostLinkClock::now())) return true;
    channel.closeSocket();
    return false;
  }
  if (ready < 0 || (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || (watched.revents & POLLIN) == 0) {
    channel.closeSocket();
    return false;
  }
  auto taken = takeMessage(channel, routing);
  if (taken && *taken) return true;
  channel.closeSocket();
  return false;
}

}  // namespace browser_provider
