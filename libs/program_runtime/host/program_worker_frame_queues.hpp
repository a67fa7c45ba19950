#pragma once
// Both directions of one worker's frames at once, so that neither side's large frame blocks the other:
// one task reads the worker's frames into a queue as they arrive (at most `maximumInboundFrames` in
// all), another writes queued frames as the worker's input takes them. A worker writing a large frame
// while a large frame to it is under way would otherwise leave both sides writing for good.
//
// Runs on the connection's executor; its owner drives that executor (an io_context it runs, say) and
// looks at the queues between steps. Closing or terminating the connection ends both tasks.
#include <boost/asio/any_io_executor.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "libs/program_runtime/host/program_worker_connection.hpp"

namespace program_runtime {

class ProgramWorkerFrameQueues {
 public:
  // Starts reading on `executor`.
  ProgramWorkerFrameQueues(std::shared_ptr<ProgramWorkerConnection> worker, const boost::asio::any_io_executor& executor,
                           std::size_t maximumInboundFrames);

  // The next body read, in arrival order.
  std::optional<std::string> takeInbound();
  bool hasInbound() const;
  // Why reading stopped (`workerExited` at the end of the worker's output, `workerProtocolViolation`
  // for a length out of range, `transportFailed`), once no body is left before it; nothing while it reads
  // and after the maximum (reading stops there without a failure).
  std::optional<ProgramWorkerFailure> inboundEnd() const;

  // Queues one body; it goes out after those queued before. Nothing more is written after a failure.
  void enqueue(std::string body);
  // The failure of the first write that failed.
  std::optional<ProgramWorkerFailure> outboundFailure() const;
  // Nothing queued and nothing under way.
  bool outboundIdle() const;

 private:
  struct State {
    std::shared_ptr<ProgramWorkerConnection> worker;
    boost::asio::any_io_executor executor;
    std::size_t inboundLeft = 0;
    std::deque<std::string> inbound;
    std::optional<ProgramWorkerFailure> inboundEnd;
    std::deque<std::string> outbound;
    bool writing = false;
    std::optional<ProgramWorkerFailure> outboundFailure;
  };
  static boost::asio::awaitable<void> readFrames(std::shared_ptr<State> state);
  static boost::asio::awaitable<void> writeFrames(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace program_runtime
