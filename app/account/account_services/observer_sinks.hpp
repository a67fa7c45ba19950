#pragma once
// The observers of an actor's published state: one sink per observer stream, registered under a fresh
// UUID with the current state as its first value. Dropping a stream forgets its sink on the actor's
// strand, holding the actor only weakly. Strand only, like the actor's other state.
#include <map>
#include <memory>

#include <boost/asio/post.hpp>

#include "foundation/concurrency/observer_stream.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

template <typename T>
class ObserverSinks {
 public:
  using Stream = foundation::ObserverStream<T>;

  // `owner` is the actor that holds these sinks; `buffering` says what a slow observer keeps.
  template <typename Owner>
  std::unique_ptr<Stream> add(const std::shared_ptr<Owner>& owner, const foundation::Actor::Strand& strand,
                              foundation::StreamBuffering buffering, const T& current) {
    const foundation::Uuid identity = foundation::Uuid::random();
    auto sink = std::make_shared<typename Stream::Sink>(buffering);
    sinks_.emplace(identity, sink);
    sink->yield(current);
    // Points into the owner and lives as long as it does.
    std::weak_ptr<ObserverSinks> weak = std::shared_ptr<ObserverSinks>(owner, this);
    auto forget = [weak, identity, strand] {
      boost::asio::post(strand, [weak, identity] {
        if (const auto sinks = weak.lock()) sinks->sinks_.erase(identity);
      });
    };
    return std::make_unique<Stream>(std::move(sink), std::move(forget));
  }

  void publish(const T& value) const {
    for (const auto& [identity, sink] : sinks_) sink->yield(value);
  }

 private:
  std::map<foundation::Uuid, std::shared_ptr<typename Stream::Sink>> sinks_;
};

}  // namespace wayfern
