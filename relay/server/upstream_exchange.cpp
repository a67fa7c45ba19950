#include "relay/server/upstream_exchange.hpp"

namespace relay {

bool UpstreamExchange::offerData(std::string_view bytes) {
  {
    const std::lock_guard lock(mutex_);
    if (queuedBodyBytes_ >= kQueuedBodyLimit) {
      paused_ = true;
      return false;
    }
    queuedBodyBytes_ += bytes.size();
    events_.emplace_back(UpstreamData{std::string(bytes)});
  }
  wake_();
  return true;
}

void UpstreamExchange::pushHead(UpstreamHead head) {
  {
    const std::lock_guard lock(mutex_);
    events_.emplace_back(std::move(head));
  }
  wake_();
}

void UpstreamExchange::pushEnd(UpstreamEnd end) {
  {
    const std::lock_guard lock(mutex_);
    events_.emplace_back(std::move(end));
  }
  wake_();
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
