#pragma once
// AtspiCallPipeline: a batch of calls sent a window at a time and answered as the replies come in, with
// one wait for the whole batch. A batch takes a socket connection of its own to the bus
// (atspi_socket_connection.hpp), which its thread writes and reads with no hand-off; where none opens,
// the calls go on the shared connection, whose replies a message filter takes off its I/O thread. Either
// way a call costs no source or timer on any main context and the cost of a batch grows with its size
// alone.
//
// A time-out measures a target's silence, not the length of the batch: the calls to a peer that keeps
// answering wait as long as it does, and once a peer has answered none for a call's time-out, that
// call and every later one to the peer in the batch fail as timed out at once (it is stopped, busy or
// hung; waiting for each would hold the batch for a time-out per call).
#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility/atspi/atspi_bus.hpp"
#include "platform/accessibility/atspi/atspi_socket_connection.hpp"

namespace platform {

class AtspiCallPipeline {
 public:
  // Batches go on sockets of their own to the bus at `address`, or on `connection` when none opens there.
  AtspiCallPipeline(GDBusConnection* connection, std::string address);
  ~AtspiCallPipeline();
  AtspiCallPipeline(const AtspiCallPipeline&) = delete;
  AtspiCallPipeline& operator=(const AtspiCallPipeline&) = delete;

  // One reply per request, in order. Nothing is sent, and what is in flight ends as timed out, once
  // `deadline` has passed.
  std::vector<AtspiReply> callAll(std::vector<AtspiCallRequest> requests,
                                  std::optional<std::chrono::steady_clock::time_point> deadline) const;

  struct Shared;

 private:
  std::unique_ptr<AtspiSocketConnection> takeSocket() const;
  void giveBackSocket(std::unique_ptr<AtspiSocketConnection> socket) const;

  GDBusConnection* connection_;
  std::string address_;
  Shared* shared_;
  guint filter_ = 0;
  mutable std::mutex socketsMutex_;
  mutable std::vector<std::unique_ptr<AtspiSocketConnection>> idleSockets_;
  mutable bool socketsRefused_ = false;
};

}  // namespace platform
