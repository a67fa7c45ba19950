#include "app/companion/registry/companion_activation_transition.hpp"

#include <array>
#include <cstddef>
#include <type_traits>
#include <variant>

namespace wayfern {
namespace {

using Lifecycle = CompanionActivationClaimLifecycle;
using Transition = CompanionActivationTransition;

// The bit of one lifecycle state: 1 shifted by its position among the lifecycle's cases.
template <class State, std::size_t index = 0>
constexpr unsigned stateBit() {
  if constexpr (std::is_same_v<std::variant_alternative_t<index, Lifecycle::Case>, State>) {
    return 1U << index;
  } else {
    return stateBit<State, index + 1>();
  }
}

constexpr unsigned kReserved = stateBit<Lifecycle::reserved>();
constexpr unsigned kActive = stateBit<Lifecycle::active>();
constexpr unsigned kTerminating = stateBit<Lifecycle::terminating>();
constexpr unsigned kCleanupReady = stateBit<Lifecycle::cleanupReady>();

// The states each transition is valid from, in the order of the transition's cases.
constexpr std::array<unsigned, std::variant_size_v<Transition::Case>> kValidFrom{
    kReserved,                     // commitActive
    kActive,                       // associateThread
    kActive,                       // replaceThreadAssociation
    kReserved | kActive,           // beginTermination
    kTerminating | kCleanupReady,  // recordCleanupFailure
    kTerminating,                  // markCleanupReady
    kCleanupReady,                 // finishCleanup
};

}  // namespace

bool lifecycleAdmits(const Lifecycle& lifecycle, const Transition& transition) {
  return (kValidFrom[transition.value.index()] & (1U << lifecycle.value.index())) != 0;
}

}  // namespace wayfern
