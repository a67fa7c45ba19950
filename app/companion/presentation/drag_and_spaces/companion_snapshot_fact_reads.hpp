#pragma once
// Reading a snapshot fact as the drag, space and full-screen rules do: "known x" is known with value x.
#include "app/windows/observation_model/window_fact.hpp"

namespace wayfern {

template <class Value>
const WindowFactCandidate<Value>* knownFactCandidate(const WindowFact<Value>& fact) {
  const auto* known = std::get_if<typename WindowFact<Value>::known>(&fact.value);
  return known == nullptr ? nullptr : &known->candidate;
}

template <class Value>
bool isKnownFact(const WindowFact<Value>& fact, Value value) {
  const auto* candidate = knownFactCandidate(fact);
  return candidate != nullptr && candidate->value == value;
}

}  // namespace wayfern
