#pragma once
// HomeCompanionOpenController: the home window's open-companion action. It picks a window with the
// home window selector, brings forward the companion already active on it or opens a new one, and
// reports the outcome to analytics ("companion_open_succeeded", or "companion_open_failed" with the
// failed stage as "reason", both with "surface" "home") and to the caller, who tells the person why no
// companion showed. One action runs at a time: a request while one runs is reported as
// "companion_open_blocked" with "reason" "in_flight" and starts nothing.
//
// Created once by the application's composition; `openCompanion` is called on the main thread and
// returns at once, the work running as the controller's action (a task on the main executor holding it
// weakly).
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>

#include "app/companion/entry_points/companion_entry_point_failures.hpp"
#include "app/companion/entry_points/companion_entry_services.hpp"
#include "app/companion/home_opening/home_companion_opening.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class HomeCompanionWindowSelector;

class HomeCompanionOpenController final : public HomeCompanionOpening,
                                          public std::enable_shared_from_this<HomeCompanionOpenController> {
 public:
  static std::shared_ptr<HomeCompanionOpenController> make(boost::asio::any_io_executor mainExecutor,
                                                           std::shared_ptr<const HomeCompanionWindowSelector> selector,
                                                           CompanionEntryServices services);
  HomeCompanionOpenController(const HomeCompanionOpenController&) = delete;
  HomeCompanionOpenController& operator=(const HomeCompanionOpenController&) = delete;

  void openCompanion(std::function<void(std::optional<HomeCompanionOpenRefusal>)> settled) override;
  void openCompanion() { openCompanion(nullptr); }

  bool isRunningAction() const { return actionRunning_; }
  // How the last action ended (none before the first); what analytics was told, kept for diagnostics.
  const std::optional<std::expected<void, HomeCompanionOpenFailure>>& lastOutcome() const { return lastOutcome_; }

  struct ConstructionToken {};
  HomeCompanionOpenController(ConstructionToken, boost::asio::any_io_executor mainExecutor,
                              std::shared_ptr<const HomeCompanionWindowSelector> selector,
                              CompanionEntryServices services);

 private:
  using Outcome = std::expected<void, HomeCompanionOpenFailure>;

  static boost::asio::awaitable<void> runAction(std::weak_ptr<HomeCompanionOpenController> weak,
                                                std::function<void(std::optional<HomeCompanionOpenRefusal>)> settled);
  boost::asio::awaitable<Outcome> perform();

  boost::asio::any_io_executor mainExecutor_;
  std::shared_ptr<const HomeCompanionWindowSelector> selector_;
  CompanionEntryServices services_;
  // The action in flight, kept so that it ends with the controller; `actionRunning_` says whether it runs.
  std::optional<foundation::OwnedTask<void>> actionTask_;
  bool actionRunning_ = false;
  std::optional<Outcome> lastOutcome_;
};

}  // namespace wayfern
