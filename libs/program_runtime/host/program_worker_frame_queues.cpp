#include "libs/program_runtime/host/program_worker_frame_queues.hpp"

#include <utility>

#include "foundation/concurrency/spawned_task.hpp"

namespace program_runtime {

ProgramWorkerFrameQueues::ProgramWorkerFrameQueues(std::shared_ptr<ProgramWorkerConnection> worker,
                                                   const boost::asio::any_io_executor& executor,
                                                   std::size_t maximumInboundFrames)
    : state_(std::make_shared<State>()) {
  state_->worker = std::move(worker);
  state_->executor = executor;
  state_->inboundLeft = maximumInboundFrames;
  foundation::spawnTask(executor, readFrames(state_), "program worker frame reader");
}

boost::asio::awaitable<void> ProgramWorkerFrameQueues::readFrames(std::shared_ptr<State> state) {
  while (state->inboundLeft > 0) {
    auto reading = state->worker->readFrameBody();
    auto body = co_await std::move(reading);
    if (!body) {
      state->inboundEnd = body.error();
      co_return;
    }
    state->inbound.push_back(std::move(*body));
    --state->inboundLeft;
  }
}

boost::asio::awaitable<void> ProgramWorkerFrameQueues::writeFrames(std::shared_ptr<State> state) {
  while (!state->outbound.empty() && !state->outboundFailure) {
    std::string body = std::move(state->outbound.front());
    state->outbound.pop_front();
    auto sending = state->worker->sendFrameBody(std::move(body));
    auto sent = co_await std::move(sending);
    if (!sent) state->outboundFailure = sent.error();
  }
  state->outbound.clear();
  state->writing = false;
}

std::optional<std::string> ProgramWorkerFrameQueues::takeInbound() {
  if (state_->inbound.empty()) return std::nullopt;
  std::string body = std::move(state_->inbound.front());
  state_->inbound.pop_front();
  return body;
}

bool ProgramWorkerFrameQueues::hasInbound() const { return !state_->inbound.empty(); }

std::optional<ProgramWorkerFailure> ProgramWorkerFrameQueues::inboundEnd() const {
  return state_->inbound.empty() ? state_->inboundEnd : std::nullopt;
}

void ProgramWorkerFrameQueues::enqueue(std::string body) {
  if (state_->outboundFailure) return;
  state_->outbound.push_back(std::move(body));
  if (state_->writing) return;
  state_->writing = true;
  foundation::spawnTask(state_->executor, writeFrames(state_), "program worker frame writer");
}

std::optional<ProgramWorkerFailure> ProgramWorkerFrameQueues::outboundFailure() const { return state_->outboundFailure; }

bool ProgramWorkerFrameQueues::outboundIdle() const { return !state_->writing && state_->outbound.empty(); }

}  // namespace program_runtime
