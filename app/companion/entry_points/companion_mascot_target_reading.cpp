#include "app/companion/entry_points/companion_mascot_target_reading.hpp"

#include <map>
#include <utility>

#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"
#include "foundation/concurrency/change_signal.hpp"

namespace wayfern {
namespace {

class CoordinatorTargetReading final : public CompanionMascotTargetReading {
 public:
  explicit CoordinatorTargetReading(std::shared_ptr<MascotPresentationCoordinator> coordinator)
      : coordinator_(std::move(coordinator)) {}
  MascotCompanionActivationSourceReading companionActivationSource() override {
    return coordinator_->makeCompanionActivationSource();
  }
  // The source is read from the conditional visibility and the surface's directive and snapshot.
  std::uint64_t observeChanges(std::function<void()> changed) override {
    const std::uint64_t token = nextToken_++;
    tokens_.emplace(token, Tokens{coordinator_->addChangeObserver([changed](auto) { changed(); }),
                                  coordinator_->addSurfaceObserver([changed](auto) { changed(); })});
    return token;
  }
  void stopObserving(std::uint64_t token) override {
    const auto found = tokens_.find(token);
    if (found == tokens_.end()) return;
    coordinator_->removeChangeObserver(found->second.coordinator);
    coordinator_->removeSurfaceObserver(found->second.surface);
    tokens_.erase(found);
  }

 private:
  struct Tokens {
    std::uint64_t coordinator = 0;
    std::uint64_t surface = 0;
  };
  std::shared_ptr<MascotPresentationCoordinator> coordinator_;
  std::map<std::uint64_t, Tokens> tokens_;
  std::uint64_t nextToken_ = 1;
};

}  // namespace

boost::asio::awaitable<MascotCompanionActivationSourceReading> settledCompanionActivationSource(
    CompanionMascotTargetReading& mascot, foundation::Clock& clock, std::chrono::milliseconds patience) {
  auto reading = mascot.companionActivationSource();
  if (reading) co_return reading;
  foundation::ChangeSignal changed;
  // Given back however the wait ends, a cancelled action's too.
  struct Observing {
    CompanionMascotTargetReading& mascot;
    std::uint64_t token;
    ~Observing() { mascot.stopObserving(token); }
  } observing{mascot, mascot.observeChanges([&changed] { changed.notify(); })};
  const auto deadline = clock.continuousNow() + patience;
  co_await changed.waitUntil(clock, deadline, [&] {
    reading = mascot.companionActivationSource();
    return reading.has_value();
  });
  co_return reading;
}

std::shared_ptr<CompanionMascotTargetReading> mascotTargetReadingOf(
    std::shared_ptr<MascotPresentationCoordinator> coordinator) {
  return std::make_shared<CoordinatorTargetReading>(std::move(coordinator));
}

}  // namespace wayfern
