#pragma once
// The open streams of a workspace source: each stream's subscription (which owns its observers) and its
// producing end, held weakly so that a consumer letting the stream go releases it. Main executor only.
#include <cstddef>
#include <map>
#include <memory>

#include "app/windows/observation_sources/observation_stream.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

template <class Subscription, class Event>
class WorkspaceStreamSubscriptions {
 public:
  WorkspaceStreamSubscriptions() = default;
  WorkspaceStreamSubscriptions(const WorkspaceStreamSubscriptions&) = delete;
  WorkspaceStreamSubscriptions& operator=(const WorkspaceStreamSubscriptions&) = delete;
  // Stops every subscription and ends every stream still open, so no consumer waits for ever.
  ~WorkspaceStreamSubscriptions() {
    for (const auto& [id, subscription] : subscriptions_) subscription->stop();
    for (const auto& [id, continuation] : continuations_) {
      if (auto stream = continuation.lock()) stream->finish();
    }
  }

  void add(const foundation::Uuid& id, std::shared_ptr<Subscription> subscription,
           const ObservationStream<Event>& stream) {
    subscriptions_.emplace(id, std::move(subscription));
    continuations_.emplace(id, stream);
  }
  // The stream registered under `id` while its consumer still holds it; null otherwise.
  ObservationStream<Event> stream(const foundation::Uuid& id) const {
    const auto found = continuations_.find(id);
    return found == continuations_.end() ? nullptr : found->second.lock();
  }
  // Stops the subscription and forgets both.
  void remove(const foundation::Uuid& id) {
    if (const auto found = subscriptions_.find(id); found != subscriptions_.end()) {
      found->second->stop();
      subscriptions_.erase(found);
    }
    continuations_.erase(id);
  }
  std::size_t size() const { return subscriptions_.size(); }

 private:
  std::map<foundation::Uuid, std::shared_ptr<Subscription>> subscriptions_;
  std::map<foundation::Uuid, std::weak_ptr<foundation::BoundedStream<Event>>> continuations_;
};

}  // namespace wayfern
