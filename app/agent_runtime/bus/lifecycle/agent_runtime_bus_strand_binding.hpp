#pragma once
// AgentRuntimeBusStrandBinding: what binds an owner of part of the bus's state to the bus's strand.
// The bus creates each owner with its strand and calls it only from its own bodies, so the owners
// share its ordering; an owner's strand-only code begins with `requireBusStrand()`, which in debug
// builds stops the application with a message naming the code that ran anywhere else.
#include <source_location>

#include "foundation/concurrency/actor.hpp"

namespace wayfern {

class AgentRuntimeBusStrandBinding {
 public:
  explicit AgentRuntimeBusStrandBinding(foundation::Actor::Strand strand) : strand_(std::move(strand)) {}

  const foundation::Actor::Strand& busStrand() const noexcept { return strand_; }
  void requireBusStrand(std::source_location caller = std::source_location::current()) const;

 private:
  foundation::Actor::Strand strand_;
};

}  // namespace wayfern
