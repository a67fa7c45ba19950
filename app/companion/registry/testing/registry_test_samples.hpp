#pragma once
// For the activation registry's tests: activations, windows and bindings named by small numbers, and
// reservations and claims built from them.
#include <cstdint>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>

#include "app/companion/registry/companion_activation_claim.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern::companion_registry_samples {

inline foundation::Uuid numbered(int family, int number) {
  std::ostringstream text;
  text << std::uppercase << std::hex << std::setfill('0') << std::setw(8) << family << "-0000-4000-8000-"
       << std::setw(12) << number;
  return *foundation::Uuid::parse(text.str());
}

inline CompanionActivationID activation(int number) { return CompanionActivationID{numbered(0xAC, number)}; }
// Each activation draws on a surface of the same number.
inline SurfaceID surfaceOf(int activationNumber) { return SurfaceID{numbered(0x5F, activationNumber)}; }
inline WindowIdentity window(std::uint32_t number, std::int32_t processID = 100) { return {number, processID}; }

inline CompanionThreadBinding binding(int number, std::uint64_t revision = 0,
                                      const std::string& thread = "thr_registry") {
  return {CompanionWindowBindingID{ThreadWindowBindingID{numbered(0xB1, number)}},
          ThreadWindowBindingRevision{revision}, *ThreadID::initValidatingAppServerValue(thread)};
}

inline CompanionThreadAssociation associationOf(const std::optional<CompanionThreadBinding>& held) {
  if (held) return CompanionThreadAssociation::bound{*held};
  return CompanionThreadAssociation::unbound{};
}

inline CompanionActivationReservation reservation(int activationNumber, WindowIdentity target,
                                                  std::optional<CompanionThreadBinding> held = std::nullopt) {
  return {associationOf(held), activation(activationNumber), target, surfaceOf(activationNumber)};
}

inline CompanionActivationClaim claim(int activationNumber, WindowIdentity target,
                                      std::optional<CompanionThreadBinding> held,
                                      CompanionActivationClaimLifecycle lifecycle) {
  return {associationOf(held), activation(activationNumber), target, surfaceOf(activationNumber), std::move(lifecycle)};
}

}  // namespace wayfern::companion_registry_samples
