#include <utility>

#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"

namespace wayfern {

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<void>> CompanionPresentationCoordinator::presentHidden(
    SurfaceHiddenReason reason, std::uint64_t revision) {
  auto directive = given_.surface->hide(reason);
  if (!directive) co_return std::unexpected(Failure::surface(std::move(directive.error())));
  if (*directive) {
    // The surface's command order has advanced: a failure here leaves the directive issued.
    if (auto applied = given_.presenter->applyDirective(**directive); !applied) {
      co_return std::unexpected(Failure::presentation(std::move(applied.error())));
    }
  }
  setPresentationState(CompanionPresentationState::hidden{reason, revision});
  updateTargetActivityVerification();
  co_return Outcome<void>();
}

}  // namespace wayfern
