#include "app/home/window/home_companion_open_action.hpp"

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"

namespace wayfern {

std::function<void()> homeCompanionOpenAction(std::shared_ptr<HomeCompanionOpening> opening) {
  return [opening = std::move(opening)] {
    if (!opening) {
      logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::companionOpenBlocked, Surface::home,
                              {{"reason", "controller_unavailable"}});
      return;
    }
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::openCompanion, Surface::home);
    opening->openCompanion(nullptr);
  };
}

}  // namespace wayfern
