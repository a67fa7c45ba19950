#include "app/companion/entry_points/companion_mascot_target_reading.hpp"

#include <utility>

#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"

namespace wayfern {
namespace {

class CoordinatorTargetReading final : public CompanionMascotTargetReading {
 public:
  explicit CoordinatorTargetReading(std::shared_ptr<const MascotPresentationCoordinator> coordinator)
      : coordinator_(std::move(coordinator)) {}
  std::expected<MascotCompanionActivationSource, MascotCompanionActivationSourceFailure> companionActivationSource()
      override {
    return coordinator_->makeCompanionActivationSource();
  }

 private:
  std::shared_ptr<const MascotPresentationCoordinator> coordinator_;
};

}  // namespace

std::shared_ptr<CompanionMascotTargetReading> mascotTargetReadingOf(
    std::shared_ptr<const MascotPresentationCoordinator> coordinator) {
  return std::make_shared<CoordinatorTargetReading>(std::move(coordinator));
}

}  // namespace wayfern
