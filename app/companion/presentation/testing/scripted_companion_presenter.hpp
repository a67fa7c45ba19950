#pragma once
// The companion panel's presenter for the coordinator's tests: it keeps what a presenter keeps (the
// directive on display, the tile bridge's phase, whether the panel was dismissed) and records every call;
// each call answers, fails or, where it is asynchronous, waits as the test scripts it.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/companion/model/presentation/companion_presenting.hpp"
#include "app/companion/presentation/testing/scripted_replies.hpp"

namespace wayfern::companion_presentation_testing {

class ScriptedCompanionPresenter final : public CompanionPresenting {
 public:
  using Step = CompanionPresentationStep;
  using TileExit = std::expected<CompanionFullscreenTileExitEvidence, CompanionPresentationFailure>;

  void setInteractionHandler(std::function<void(const CompanionPanelInteraction&)> handler) override {
    interactionHandler_ = std::move(handler);
  }

  Step applyDirective(const CompanionSurfaceDirective& directive) override {
    Step step = replies.directives.replyNow({});
    if (step) show(directive, CompanionPresentationMode::desktopAttachment);
    return step;
  }
  boost::asio::awaitable<Step> applyFullscreenTileDirective(CompanionSurfaceDirective directive) override {
    Step step = co_await replies.tileDirectives.reply({});  // co_await-temporary: constructor
    if (step) {
      show(directive, CompanionPresentationMode::fullscreenTile);
      phase = CompanionFullscreenTileBridgePhase::active;
    }
    co_return step;
  }

  CompanionFullscreenTileBridgePhase fullscreenTileBridgePhase() const override { return phase; }
  Step requestFullscreenTileExit(const CompanionFullscreenTileExitRequest& request) override {
    exitRequests.push_back(request);
    Step step = replies.tileExitRequests.replyNow({});
    if (step) phase = CompanionFullscreenTileBridgePhase::systemExitPending;
    return step;
  }
  boost::asio::awaitable<TileExit> awaitFullscreenTileExit() override {
    TileExit exit = co_await replies.tileExits.reply(CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRemoved);
    if (exit) leaveTile();
    co_return exit;
  }
  boost::asio::awaitable<Step> closeFullscreenTile() override {
    Step step = co_await replies.tileCloses.reply({});  // co_await-temporary: constructor
    if (step && phase != CompanionFullscreenTileBridgePhase::inactive) leaveTile();
    co_return step;
  }

  boost::asio::awaitable<Step> revalidateDesktopAttachment() override {
    co_return co_await replies.revalidations.reply({});  // co_await-temporary: constructor
  }
  Step makeDesktopPanelKey() override { return replies.keyRequests.replyNow({}); }
  Step updateTargetApplicationState(CompanionTargetApplicationState state) override {
    Step step = replies.targetApplicationStateUpdates.replyNow({});
    if (step) targetApplicationStates.push_back(state);
    return step;
  }
  std::expected<double, CompanionPresentationFailure> visibleContentWidth(
      CompanionPresentationMode expectedMode) const override {
    if (!shownMode) return std::unexpected(CompanionPresentationFailure::contentWidthPanelMissing{expectedMode});
    if (*shownMode != expectedMode) {
      return std::unexpected(CompanionPresentationFailure::contentWidthModeMismatch{expectedMode, *shownMode});
    }
    return contentWidth;
  }
  std::optional<CompanionDesktopPanelLevel> visibleDesktopPanelLevel() const override {
    if (shownMode != CompanionPresentationMode::desktopAttachment) return std::nullopt;
    return CompanionDesktopPanelLevel::normal;
  }

  Step dismiss() override {
    Step step = replies.dismissals.replyNow({});
    if (step) {
      dismissed = true;
      shownMode.reset();
    }
    return step;
  }

  // What the panel reports; nothing when no handler is installed.
  void interact(const CompanionPanelInteraction& interaction) const {
    if (interactionHandler_) interactionHandler_(interaction);
  }
  bool hasInteractionHandler() const { return static_cast<bool>(interactionHandler_); }
  bool isShown() const { return shownMode.has_value(); }

  // The answers of each call.
  struct Replies {
    ScriptedReplies<Step> directives;
    ScriptedReplies<Step> tileDirectives;
    ScriptedReplies<Step> tileExitRequests;
    ScriptedReplies<TileExit> tileExits;
    ScriptedReplies<Step> tileCloses;
    ScriptedReplies<Step> revalidations;
    ScriptedReplies<Step> keyRequests;
    ScriptedReplies<Step> targetApplicationStateUpdates;
    ScriptedReplies<Step> dismissals;
  };
  Replies replies;

  // Every directive applied, in order, with the mode it was shown in.
  std::vector<std::pair<CompanionSurfaceDirective, CompanionPresentationMode>> applied;
  std::vector<CompanionTargetApplicationState> targetApplicationStates;
  std::vector<CompanionFullscreenTileExitRequest> exitRequests;
  CompanionFullscreenTileBridgePhase phase = CompanionFullscreenTileBridgePhase::inactive;
  // The mode of the visible panel; none while it is hidden or gone.
  std::optional<CompanionPresentationMode> shownMode;
  double contentWidth = 390;
  bool dismissed = false;

 private:
  void show(const CompanionSurfaceDirective& directive, CompanionPresentationMode mode) {
    applied.emplace_back(directive, mode);
    if (directive.visibility.isVisible()) {
      shownMode = mode;
    } else {
      shownMode.reset();
    }
  }
  void leaveTile() {
    phase = CompanionFullscreenTileBridgePhase::inactive;
    if (shownMode == CompanionPresentationMode::fullscreenTile) shownMode.reset();
  }

  std::function<void(const CompanionPanelInteraction&)> interactionHandler_;
};

}  // namespace wayfern::companion_presentation_testing
