#include <unistd.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <set>

#include "app/companion/panels/companion_presenter/companion_panel_framing.hpp"
#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"
#include "app/computer_use/window_resolution/sky_light_window_list_reader.hpp"

namespace wayfern {

// Re-assertion suspends while the window order is read; whatever the presenter did meanwhile is looked at
// again after each wait (isPresentingCommand), so stale readings are dropped rather than acted on.
struct MacOSCompanionPresenterReassertion {
  using Outcome = CompanionDesktopReassertionOutcome;
  using Result = std::expected<Outcome, CompanionPresentationFailure>;
  using Failure = CompanionPresentationFailure;

  // The first order reading may be one this old; a re-order reads afresh.
  static constexpr std::chrono::milliseconds kReusableOrderAge{100};
  // The window list may show a re-order only some time after the server made it (on X11 it is kept from
  // another connection's notices, which a loaded machine hands over late): until then it is read again.
  static constexpr std::chrono::milliseconds kOrderShowsWithin{1000};
  static constexpr std::chrono::milliseconds kOrderRereadPause{20};

  MacOSCompanionPresenter* presenter;
  std::weak_ptr<MacOSCompanionPresenter*> alive;
  MacOSCompanionPanel* panel;
  CompanionSurfaceDirective directive;  // the owned directive when re-assertion began
  CompanionTargetApplicationState state;
  Outcome outcome{.applied = true};

  static bool applies(const MacOSCompanionPresenter& presenter) {
    if (presenter.fullscreenTileBridgePhase() != CompanionFullscreenTileBridgePhase::inactive) return false;
    // The chooser's own ordering holds the panel below it; its end gives the panel back.
    if (presenter.chooserOverPanel_) return false;
    if (!presenter.owned_ || !presenter.owned_->directive.visibility.isVisible()) return false;
    const MacOSCompanionPanel& panel = *presenter.owned_->panel;
    if (!panel.window().read().isVisible && !isParked(panel.displayViewport())) return false;
    return panel.shadowAppearanceState()->presentationMode() == CompanionPresentationMode::desktopAttachment;
  }

  // After a wait: the presenter still exists and still shows this command for this target state.
  bool stillPresenting() const {
    return !alive.expired() && presenter->isPresentingCommand(*panel, directive.commandID, state);
  }

  Outcome notApplicable() const { return {.frameReapplied = outcome.frameReapplied, .levelChanged = outcome.levelChanged}; }

  std::unexpected<Failure> orderingFailure(CompanionWindowOrderingFailure failure) const {
    return std::unexpected(Failure{Failure::windowOrdering{directive.commandID, std::move(failure)}});
  }

  // Re-applies the directive's frame where the viewport or the window's frame no longer match it.
  std::expected<void, Failure> reapplyFrame() {
    auto viewport = presenter->resolveDisplayViewport(directive, CompanionPresentationMode::desktopAttachment);
    if (!viewport) return std::unexpected(std::move(viewport).error());
    const auto windowFrame = panel->window().read().frame;
    const AppKitGlobalRect expected = companionWindowFrameOf(*viewport, directive.layout.frame);
    const bool unchanged = panel->displayViewport() == *viewport && windowFrame &&
                           rectsMatchWithinOnePoint(windowFrame->rawValue, expected.rawValue);
    if (unchanged) return {};
    presenter->applyPanelFrame(*viewport, *panel, directive.layout.frame);
    outcome.frameReapplied = true;
    return {};
  }

  boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, Failure>> readOrder(bool fresh) const {
    // Held here: the presenter, and the source with it, may go while the read is under way.
    const std::shared_ptr<OnScreenWindowOrderingSource> source = presenter->services_.windowOrderingSource;
    auto snapshot = co_await source->queryOnScreenOrder(kReusableOrderAge, fresh);
    if (!snapshot) co_return orderingFailure(CompanionWindowOrderingFailure::query{std::move(snapshot).error()});
    co_return std::move(*snapshot);
  }

  std::expected<CompanionWindowOrderPlaces, Failure> locate(const OnScreenWindowOrderSnapshot& snapshot) const {
    auto places = locateInWindowOrder(snapshot, panel->window().isClosed() ? 0 : panel->window().windowID(),
                                      static_cast<std::int32_t>(::getpid()), directive.target.snapshotToken.identity);
    if (!places) return orderingFailure(std::move(places).error());
    return std::move(*places);
  }

  std::optional<std::set<std::uint32_t>> ordinaryWindowNumbers() const {
    const auto& lists = presenter->services_.managedSpaceWindowLists;
    if (!lists) return std::nullopt;
    const auto reader = MacOSComputerSkyLightWindowListReader::init(*lists);
    if (!reader) return std::nullopt;
    auto numbers = reader->windowNumbers();
    if (!numbers) return std::nullopt;
    return std::move(*numbers);
  }

  std::expected<void, Failure> checkLevelAndPresentation(std::int64_t expectedLevel) const {
    const std::int64_t actual = panel->window().read().level;
    if (actual != expectedLevel) {
      return std::unexpected(Failure{Failure::windowLevelPostconditionMismatch{directive.commandID, expectedLevel, actual}});
    }
    return presenter->verifyPresentation(*panel, directive);
  }

  boost::asio::awaitable<Result> run() {
    if (auto framed = reapplyFrame(); !framed) co_return std::unexpected(std::move(framed).error());
    // A parked panel stays ordered out (re-framing orders it out when it becomes parked).
    if (isParked(panel->displayViewport())) co_return notApplicable();
    if (!panel->window().read().isVisible) {
      panel->orderFront();
      if (auto ordered = presenter->orderPanel(*panel, directive); !ordered) co_return std::unexpected(ordered.error());
    }

    auto snapshot = co_await readOrder(false);
    if (!snapshot) co_return std::unexpected(std::move(snapshot).error());
    if (!stillPresenting()) co_return notApplicable();
    auto places = locate(*snapshot);
    if (!places) co_return std::unexpected(std::move(places).error());

    auto& target = presenter->target_;
    auto occluded = targetOcclusionAfter(state, target.isOccluded, *places, *snapshot, [this] { return ordinaryWindowNumbers(); });
    if (!occluded) co_return orderingFailure(std::move(occluded).error());
    if (target.isOccluded != *occluded) target.isOccluded = *occluded;

    const std::int64_t expectedLevel = expectedDesktopPanelLevel(target.applicationState, target.isOccluded);
    const auto step = decideDesktopOrderStep(panel->window().read().level, expectedLevel, *places);
    if (step.setsLevel) {
      if (auto levelled = presenter->setPanelLevel(*panel, expectedLevel, directive); !levelled) {
        co_return std::unexpected(std::move(levelled).error());
      }
      outcome.levelChanged = true;
    }
    if (step.reorders) co_return co_await reorder(expectedLevel);

    if (!stillPresenting()) co_return notApplicable();
    if (auto checked = checkLevelAndPresentation(expectedLevel); !checked) co_return std::unexpected(checked.error());
    co_return outcome;
  }

  // Orders the panel directly above the target and proves it from a fresh reading.
  boost::asio::awaitable<Result> reorder(std::int64_t expectedLevel) {
    if (auto ordered = presenter->services_.windowOrderer.orderAbove(*panel, directive.target.snapshotToken.identity.windowID);
        !ordered) {
      co_return orderingFailure(std::move(ordered).error());
    }
    const auto deadline = std::chrono::steady_clock::now() + kOrderShowsWithin;
    for (;;) {
      auto snapshot = co_await readOrder(true);
      if (!snapshot) co_return std::unexpected(std::move(snapshot).error());
      if (!stillPresenting()) co_return notApplicable();
      auto places = locate(*snapshot);
      if (!places) co_return std::unexpected(std::move(places).error());
      if (isDirectlyInFrontOfTarget(*places)) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        co_return orderingFailure(
            CompanionWindowOrderingFailure::postconditionMismatch{places->panel.orderIndex, places->target.orderIndex});
      }
      boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, kOrderRereadPause);
      co_await pause.async_wait(boost::asio::use_awaitable);
      if (!stillPresenting()) co_return notApplicable();
    }
    if (auto checked = checkLevelAndPresentation(expectedLevel); !checked) co_return std::unexpected(checked.error());
    outcome.reordered = true;
    co_return outcome;
  }
};

boost::asio::awaitable<std::expected<CompanionDesktopReassertionOutcome, CompanionPresentationFailure>>
MacOSCompanionPresenter::reassertDesktopPresentation() {
  if (!MacOSCompanionPresenterReassertion::applies(*this)) co_return CompanionDesktopReassertionOutcome{};
  MacOSCompanionPresenterReassertion reassertion{this, self_, owned_->panel.get(), owned_->directive,
                                                 target_.applicationState};
  co_return co_await reassertion.run();
}

boost::asio::awaitable<CompanionPresentationStep> MacOSCompanionPresenter::revalidateDesktopAttachment() {
  auto reasserted = co_await reassertDesktopPresentation();
  if (!reasserted) co_return std::unexpected(std::move(reasserted).error());
  co_return CompanionPresentationStep{};
}

}  // namespace wayfern
