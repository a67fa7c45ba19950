#pragma once
// AtspiCallPipeline: a batch of calls on one connection, sent a window at a time and answered as the
// replies come in, with one wait for the whole batch. The replies are taken off the connection on its
// I/O thread by a message filter, so a call costs no source or timer on any main context and the cost
// of a batch grows with its size alone.
//
// A time-out measures a target's silence, not the length of the batch: the calls to a peer that keeps
// answering wait as long as it does, and once a peer has answered none for a call's time-out, that
// call and every later one to the peer in the batch fail as timed out at once (it is stopped, busy or
// hung; waiting for each would hold the batch for a time-out per call).
#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/accessibility/atspi/atspi_bus.hpp"

namespace platform {

class AtspiCallPipeline {
 public:
  explicit AtspiCallPipeline(GDBusConnection* connection);
  ~AtspiCallPipeline();
  AtspiCallPipeline(const AtspiCallPipeline&) = delete;
  AtspiCallPipeline& operator=(const AtspiCallPipeline&) = delete;

  // One reply per request, in order. Nothing is sent, and what is in flight ends as timed out, once
  // `deadline` has passed.
  std::vector<AtspiReply> callAll(std::vector<AtspiCallRequest> requests,
                                  std::optional<std::chrono::steady_clock::time_point> deadline) const;

  struct Shared;

 private:
  GDBusConnection* connection_;
  Shared* shared_;
  guint filter_ = 0;
};

}  // namespace platform
