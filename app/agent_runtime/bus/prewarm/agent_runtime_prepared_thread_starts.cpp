#include "app/agent_runtime/bus/prewarm/agent_runtime_prepared_thread_starts.hpp"

#include <utility>

namespace wayfern {

void AgentRuntimePreparedThreadStarts::beginPrewarmStart() {
  binding_.requireBusStrand();
  ++pendingPrewarmStarts_;
}

void AgentRuntimePreparedThreadStarts::endPrewarmStart() {
  binding_.requireBusStrand();
  if (pendingPrewarmStarts_ > 0) --pendingPrewarmStarts_;
}

void AgentRuntimePreparedThreadStarts::markPrepared(const ThreadID& threadID) {
  binding_.requireBusStrand();
  prepared_.insert(threadID);
}

bool AgentRuntimePreparedThreadStarts::isPrepared(const ThreadID& threadID) const {
  binding_.requireBusStrand();
  return prepared_.contains(threadID);
}

bool AgentRuntimePreparedThreadStarts::holdBack(const StartedThread& started) {
  binding_.requireBusStrand();
  const auto& threadID = started.entry.summary.id;
  if (pendingPrewarmStarts_ == 0 && !prepared_.contains(threadID)) return false;
  heldBack_.insert_or_assign(threadID, started);
  return true;
}

std::optional<AgentRuntimePreparedThreadStarts::StartedThread> AgentRuntimePreparedThreadStarts::handOut(
    const ThreadID& threadID) {
  binding_.requireBusStrand();
  prepared_.erase(threadID);
  return release(threadID);
}

std::optional<AgentRuntimePreparedThreadStarts::StartedThread> AgentRuntimePreparedThreadStarts::release(
    const ThreadID& threadID) {
  binding_.requireBusStrand();
  const auto held = heldBack_.find(threadID);
  if (held == heldBack_.end()) return std::nullopt;
  auto started = std::move(held->second);
  heldBack_.erase(held);
  return started;
}

std::vector<AgentRuntimePreparedThreadStarts::StartedThread> AgentRuntimePreparedThreadStarts::releaseUnprepared() {
  binding_.requireBusStrand();
  if (pendingPrewarmStarts_ != 0) return {};
  std::vector<ThreadID> threads;
  for (const auto& [threadID, started] : heldBack_) {
    if (!prepared_.contains(threadID)) threads.push_back(threadID);
  }
  std::vector<StartedThread> released;
  for (const auto& threadID : threads) {
    if (auto started = release(threadID)) released.push_back(std::move(*started));
  }
  return released;
}

void AgentRuntimePreparedThreadStarts::forgetDeleted(const ThreadID& threadID) {
  binding_.requireBusStrand();
  prepared_.erase(threadID);
  heldBack_.erase(threadID);
}

void AgentRuntimePreparedThreadStarts::clear() {
  binding_.requireBusStrand();
  heldBack_.clear();
  prepared_.clear();
  pendingPrewarmStarts_ = 0;
}

}  // namespace wayfern
