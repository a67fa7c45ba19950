#include "app/windows/observation_model/window_observation_event.hpp"

namespace wayfern {

WindowObservedFactKind WindowObservedFact::kind() const {
  using Kind = WindowObservedFactKind;
  return std::visit(CaseVisitor{
                        [](const geometry&) { return Kind::geometry; },
                        [](const lifecycle&) { return Kind::lifecycle; },
                        [](const visibility&) { return Kind::visibility; },
                        [](const fullscreen&) { return Kind::fullscreen; },
                        [](const spacePhase&) { return Kind::spacePhase; },
                        [](const unavailable& fact) { return fact.kind; },
                    },
                    value);
}

std::expected<WindowObservationBatch, WindowObservationBatchCreationFailure> WindowObservationBatch::make(
    std::vector<WindowObservation> observations) {
  if (observations.empty()) return std::unexpected(WindowObservationBatchCreationFailure::empty);
  return WindowObservationBatch(std::move(observations));
}

}  // namespace wayfern
