#pragma once
// CompanionMascotToggleController: opens or closes the companion of the window the mascot stands on.
// Clicking the mascot, the global shortcut's companion action and the menu-bar menu's toggle open one
// when none is active and close it when one is; a new task opens one the same way and starts a fresh
// conversation in it, or in an open companion only starts the fresh conversation. One action runs at a
// time: a request while one runs is ignored. A failure ends the action and goes to the failure observer,
// which tells the person.
//
// Created once by the application's composition; every call is made on the main thread and returns at
// once, the work running as the controller's action (a task on the main executor holding it weakly).
//
//   auto toggle = CompanionMascotToggleController::make(mainExecutor, clock, mascot, services);
//   toggle->toggleFromMascot();
//   toggle->captureMenuBarSource();   // the menu is about to open
//   toggle->toggleCompanion([] { /* a companion was opened */ });
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>

#include "app/companion/entry_points/companion_entry_point_failures.hpp"
#include "app/companion/entry_points/companion_entry_services.hpp"
#include "app/companion/entry_points/companion_mascot_target_reading.hpp"
#include "app/companion/entry_points/menu_bar_interaction_target_capture.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class CompanionMascotToggleController : public std::enable_shared_from_this<CompanionMascotToggleController> {
 public:
  using MenuBarSourceCapture = MenuBarInteractionTargetCapture<MascotCompanionActivationSource>;

  // `clock` outlives the controller.
  static std::shared_ptr<CompanionMascotToggleController> make(boost::asio::any_io_executor mainExecutor,
                                                               foundation::Clock& clock,
                                                               std::shared_ptr<CompanionMascotTargetReading> mascot,
                                                               CompanionEntryServices services);
  CompanionMascotToggleController(const CompanionMascotToggleController&) = delete;
  CompanionMascotToggleController& operator=(const CompanionMascotToggleController&) = delete;

  // The mascot's target taken when the action runs.
  void toggleFromMascot();
  void startNewTask();
  // The menu-bar menu is about to open: what the mascot targets now is what its items act on.
  void captureMenuBarSource();
  // The menu's toggle; `onOpened` runs after this action opened a companion (not after a close).
  void toggleCompanion(std::function<void()> onOpened = {});
  void startNewTaskFromMenuBar();
  // The menu closed without using its capture.
  void resetMenuBarSourceCapture() { menuBarSourceCapture_.discard(); }

  const MenuBarSourceCapture::State& menuBarSourceCapture() const { return menuBarSourceCapture_.state(); }
  bool isRunningAction() const { return actionRunning_; }
  // Why the last action failed, for diagnostics only; cleared when an action starts.
  const std::optional<CompanionMascotToggleFailure>& lastFailure() const { return lastFailure_; }
  // Called on the main thread with each action's failure.
  void onFailure(std::function<void(const CompanionMascotToggleFailure&)> observer) {
    failureObserver_ = std::move(observer);
  }

  struct ConstructionToken {};
  CompanionMascotToggleController(ConstructionToken, boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                                  std::shared_ptr<CompanionMascotTargetReading> mascot,
                                  CompanionEntryServices services);

 private:
  enum class Mode { toggle, newTask };
  struct Action {
    Mode mode = Mode::toggle;
    // None: read from the mascot when it runs, once it stands on a window.
    std::optional<MascotCompanionActivationSource> source;
    std::function<void()> onOpened;
  };
  using Outcome = std::expected<void, CompanionMascotToggleFailure>;

  void startAction(Action action);
  // The menu's capture taken, or the mascot asked now when nothing was prepared; none ends the call.
  std::optional<MascotCompanionActivationSource> takeMenuBarSource();
  static boost::asio::awaitable<void> runAction(std::weak_ptr<CompanionMascotToggleController> weak, Action action);
  boost::asio::awaitable<Outcome> perform(Action action);
  boost::asio::awaitable<Outcome> startNewTaskIn(CompanionActivationID activationID);
  void close(const CompanionActivationID& activationID);

  boost::asio::any_io_executor mainExecutor_;
  foundation::Clock& clock_;
  std::shared_ptr<CompanionMascotTargetReading> mascot_;
  CompanionEntryServices services_;
  // The action in flight, kept so that it ends with the controller; `actionRunning_` says whether it runs.
  std::optional<foundation::OwnedTask<void>> actionTask_;
  bool actionRunning_ = false;
  MenuBarSourceCapture menuBarSourceCapture_;
  std::optional<CompanionMascotToggleFailure> lastFailure_;
  std::function<void(const CompanionMascotToggleFailure&)> failureObserver_;
};

}  // namespace wayfern
