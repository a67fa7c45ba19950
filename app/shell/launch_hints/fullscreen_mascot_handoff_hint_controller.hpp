#pragma once
// FullscreenMascotHandoffHintController: the first time the mascot stands aside because its window went
// full screen (and only once for the settings file), shows the hand-off card in the top-right corner of
// that window's screen for 5 seconds, the time held while the pointer is on it, and removes it when the
// situation ends. The settings say "shown" before the card goes on screen, so a card that cannot be
// shown after the write is never tried again. Fed by the menu-bar controller at each icon observation.
// Everything runs on the main executor; its tasks hold the controller weakly.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/companion/desktop/handoff_hint/hint_panel_presenting.hpp"
#include "app/companion/mascot_presentation/mascot_companion_activation_source.hpp"
#include "app/conversation/launch_hints/fullscreen_mascot_handoff_hint_placement_policy.hpp"
#include "app/conversation/launch_hints/fullscreen_mascot_handoff_hint_view.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "app/shell/launch_hints/fullscreen_mascot_handoff_hint_policy.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class FullscreenMascotHandoffHintController
    : public std::enable_shared_from_this<FullscreenMascotHandoffHintController> {
 public:
  static constexpr std::chrono::seconds kAutoDismissDuration{5};
  using ActivationSource =
      std::function<std::expected<MascotCompanionActivationSource, MascotCompanionActivationSourceFailure>()>;

  struct Collaborators {
    // The mascot coordinator's window and the appearance it wears.
    ActivationSource activationSource;
    std::function<MascotAppearanceID()> appearance;
    WayfernSettingsAccess settings = WayfernSettingsAccess::unavailable({});
    std::function<WayfernLanguage()> locale;
    std::function<SystemPermissionAuthorization()> currentAccessibilityAuthorization;
    std::shared_ptr<HintPanelPresenting> presenter;
    std::function<ColorScheme()> colorScheme;
    std::filesystem::path figureDirectory;
    // Builds the card's widget; the view's own `make` unless a test looks at what it was given.
    std::function<GtkWidget*(const FullscreenMascotHandoffHintView&)> makeView;
  };

  static std::shared_ptr<FullscreenMascotHandoffHintController> make(boost::asio::any_io_executor mainExecutor,
                                                                     foundation::Clock& clock,
                                                                     Collaborators collaborators);
  FullscreenMascotHandoffHintController(const FullscreenMascotHandoffHintController&) = delete;
  FullscreenMascotHandoffHintController& operator=(const FullscreenMascotHandoffHintController&) = delete;

  void updateContext(MascotConditionalVisibility visibility, SystemPermissionAuthorization accessibilityAuthorization);
  // The application ends: nothing more is offered, and a shown card goes at once.
  void finish();
  void dismiss(bool animated);
  void hoverChanged(bool isHovering);
  void scheduleAutoDismiss(std::chrono::nanoseconds duration);

  const FullscreenMascotHandoffHintContext& currentContext() const { return currentContext_; }
  bool hasResolvedOneTimeDecision() const { return hasResolvedOneTimeDecision_; }
  bool hasPresentationTask() const { return presentationRunning_; }
  std::chrono::nanoseconds remainingAutoDismissDuration() const { return remainingAutoDismissDuration_; }
  std::optional<foundation::ContinuousClock::time_point> autoDismissDeadline() const { return autoDismissDeadline_; }

 private:
  struct Token {};

 public:
  FullscreenMascotHandoffHintController(Token, boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                                        Collaborators collaborators);

 private:
  using Weak = std::weak_ptr<FullscreenMascotHandoffHintController>;
  static boost::asio::awaitable<void> present(Weak weak, std::shared_ptr<bool> cancelled);
  static boost::asio::awaitable<void> autoDismissAfter(Weak weak, foundation::Clock& clock,
                                                       foundation::ContinuousClock::time_point deadline);
  bool wantsNow() const;
  void cancelPresentation();
  void cancelAutoDismiss();

  boost::asio::any_io_executor mainExecutor_;
  foundation::Clock& clock_;
  Collaborators given_;
  FullscreenMascotHandoffHintPolicy policy_;
  FullscreenMascotHandoffHintPlacementPolicy placementPolicy_;
  FullscreenMascotHandoffHintContext currentContext_;
  bool hasResolvedOneTimeDecision_ = false;
  // The running attempt: its task, and the flag that tells it it was cancelled. The flag, not the task's
  // cancellation, ends it, so that a settings write it began is never cut short.
  std::optional<foundation::OwnedTask<void>> presentationTask_;
  // Cancelled attempts still running to their end (a settings write they began included).
  std::vector<foundation::OwnedTask<void>> cancelledPresentations_;
  std::shared_ptr<bool> presentationCancelled_;
  bool presentationRunning_ = false;
  std::optional<foundation::OwnedTask<void>> autoDismissTask_;
  std::optional<foundation::ContinuousClock::time_point> autoDismissDeadline_;
  std::chrono::nanoseconds remainingAutoDismissDuration_ = kAutoDismissDuration;
};

}  // namespace wayfern
