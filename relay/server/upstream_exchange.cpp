#include "relay/server/upstream_exchange.hpp"

#include <utility>

namespace relay {

// The task takes every queued event before it waits, so only an event into an empty queue needs to
// wake it: one hand-over per burst instead of one per piece.
bool UpstreamExchange::offerData(std::string_view bytes, bool deferWake) {
  bool wakeNow = false;
  {
    const std::lock_guard lock(mutex_);
    if (queuedBodyBytes_ >= kQueuedBodyLimit) {
      paused_ = true;
      return false;
    }
    queuedBodyBytes_ += bytes.size();
    if (events_.empty()) {
      wakeNow = !deferWake;
      wakePending_ = wakePending_ || deferWake;
    }
    // Pieces that arrive while the task is busy join the one before them: one buffer per burst.
    auto* last = events_.empty() ? nullptr : std::get_if<UpstreamData>(&events_.back());
    if (last != nullptr && last->bytes.size() < kJoinedPieceLimit) {
      last->bytes.append(bytes);
    } else {
      events_.emplace_back(UpstreamData{std::string(bytes)});
    }
  }
  if (wakeNow) wake_();
  return true;
}

void UpstreamExchange::flushWake() {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    wake = std::exchange(wakePending_, false);
  }
  if (wake) wake_();
}

void UpstreamExchange::pushHead(UpstreamHead head) {
  bool wasEmpty = false;
  {
    const std::lock_guard lock(mutex_);
    wasEmpty = events_.empty();
    events_.emplace_back(std::move(head));
  }
  if (wasEmpty) wake_();
}

void UpstreamExchange::pushEnd(UpstreamEnd end) {
  bool wasEmpty = false;
  {
    const std::lock_guard lock(mutex_);
    wasEmpty = events_.empty();
    events_.emplace_back(std::move(end));
  }
  if (wasEmpty) wake_();
}

bool UpstreamExchange::takeQueuedData(std::string& into, std::size_t limit, bool& resumeNeeded) {
  const std::lock_guard lock(mutex_);
  bool took = false;
  while (!events_.empty() && into.size() < limit) {
    auto* data = std::get_if<UpstreamData>(&events_.front());
    if (data == nullptr) break;
    into += data->bytes;
    queuedBodyBytes_ -= data->bytes.size();
    events_.pop_front();
    took = true;
  }
  if (paused_ && queuedBodyBytes_ < kQueuedBodyLimit) {
    paused_ = false;
    resumeNeeded = true;
  }
  return took;
}

std::optional<UpstreamEvent> UpstreamExchange::take(bool& resumeNeeded) {
  const std::lock_guard lock(mutex_);
  resumeNeeded = false;
  if (events_.empty()) return std::nullopt;
  UpstreamEvent event = std::move(events_.front());
  events_.pop_front();
  if (const auto* data = std::get_if<UpstreamData>(&event)) queuedBodyBytes_ -= data->bytes.size();
  if (paused_ && queuedBodyBytes_ < kQueuedBodyLimit) {
    paused_ = false;
    resumeNeeded = true;
  }
  return event;
}

}  // namespace relay
