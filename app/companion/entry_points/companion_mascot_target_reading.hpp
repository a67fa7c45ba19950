#pragma once
// Where the mascot toggle reads the window the mascot stands on: the mascot presentation coordinator's
// companion activation source, read at the moment of asking. Main thread only.
#include <expected>
#include <memory>

#include "app/companion/mascot_presentation/mascot_companion_activation_source.hpp"

namespace wayfern {

class MascotPresentationCoordinator;

class CompanionMascotTargetReading {
 public:
  virtual ~CompanionMascotTargetReading() = default;
  virtual std::expected<MascotCompanionActivationSource, MascotCompanionActivationSourceFailure>
  companionActivationSource() = 0;
};

// The application's: its mascot coordinator's source.
std::shared_ptr<CompanionMascotTargetReading> mascotTargetReadingOf(
    std::shared_ptr<const MascotPresentationCoordinator> coordinator);

}  // namespace wayfern
