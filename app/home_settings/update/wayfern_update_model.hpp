#pragma once
// WayfernUpdateModel: the observable model behind the update buttons. It follows the update driver's
// events as one phase, starts the driver once, and installs an offered update on request. Failures
// are shown as phases, never thrown; those other than checkFailed and installationSessionInProgress are
// also reported ("update" for events, "update_install" for a refused install). Main executor only.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/home_settings/update/update_failure_reporting.hpp"
#include "app/home_settings/update/wayfern_application_updating.hpp"

namespace wayfern {

class WayfernUpdateModel final : public std::enable_shared_from_this<WayfernUpdateModel> {
  struct ConstructionToken {};

 public:
  using FailureReporter = std::function<void(const WayfernUpdateFailure&, std::string_view operation)>;

  // Phase idle, not started; the driver's events reach the model while it exists.
  static std::shared_ptr<WayfernUpdateModel> create(std::shared_ptr<WayfernApplicationUpdating> provider,
                                                    FailureReporter reportFailure = reportUpdateFailure);
  WayfernUpdateModel(ConstructionToken, std::shared_ptr<WayfernApplicationUpdating> provider,
                     FailureReporter reportFailure);

  // Starts the driver the first time only.
  void start();
  // Any thread: passed to the driver, which may check for updates.
  void applicationBecameActive() { provider_->applicationBecameActive(); }
  void handleUpdateEvent(const WayfernUpdateEvent& event);
  // From available or retryableFailure only: installing, then whatever the driver answers.
  void installAvailableUpdate();

  const WayfernUpdatePhase& phase() const { return phase_; }
  bool hasStarted() const { return hasStarted_; }
  // Told after each change of the phase.
  void addPhaseObserver(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

 private:
  void setPhase(WayfernUpdatePhase phase);
  void reportUnlessExpected(const WayfernUpdateFailure& failure, std::string_view operation);

  const std::shared_ptr<WayfernApplicationUpdating> provider_;
  const FailureReporter reportFailure_;
  WayfernUpdatePhase phase_{WayfernUpdatePhase::idle{}};
  bool hasStarted_ = false;
  std::vector<std::function<void()>> observers_;
};

}  // namespace wayfern
