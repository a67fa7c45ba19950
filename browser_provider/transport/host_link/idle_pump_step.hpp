#pragma once
// One step of a host connection's idle pump: between exchanges, take whatever the host sent on its own
// (events, confirmations of clipboard answers, late answers of given-up requests) without ever waiting
// on an idle socket. The connection holds its lock around the step and routes what is read; anything
// the step cannot place, and every failure, closes the socket and stops the pump.
#include <expected>
#include <functional>

#include "browser_provider/transport/host_link/host_channel.hpp"

namespace browser_provider {

// Bounds the read of a frame the host has begun sending.
inline constexpr double kIdlePumpReadTimeoutSeconds = 0.1;

struct CorvaneZurireviIdlePumpRouting {
  // Whether a clipboard answer sent into a page is past its deadline with no confirmation seen.
  std::function<bool(HostLinkClock::time_point now)> clipboardAnswerOverdue;
  // The host's message inside a frame (the connection's envelope check).
  std::function<std::expected<BrowserProgramJSONValue, BrowserProgramFailure>(const BrowserProgramJSONValue& frame)>
      envelope;
  // True when the message confirmed a clipboard answer's delivery and was consumed.
  std::function<std::expected<bool, BrowserProgramFailure>(const BrowserProgramJSONValue& message)> clipboardConfirmation;
  // An "api:event" message.
  std::function<std::expected<void, BrowserProgramFailure>(const BrowserProgramJSONValue& message)> event;
};

// True to go on pumping. False once the socket is closed or the pump was asked to stop: an overdue
// clipboard answer, a hang-up or error, a frame that cannot be read within 0.1 s, a message nobody
// expects, or a failure of the routing. A late answer of a given-up request is dropped (its id
// forgotten). The socket's time-outs are back at 10 s after a step that read.
bool pumpIdleEventsOnce(CorvaneZurireviHostChannel& channel, const CorvaneZurireviIdlePumpRouting& routing);

}  // namespace browser_provider
