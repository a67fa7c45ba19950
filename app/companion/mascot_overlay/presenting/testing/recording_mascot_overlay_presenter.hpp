#pragma once
// A presenter without a panel for the coordinator's tests: it makes the checks every presenter makes,
// keeps the directive a panel would show, records every call in order, and fails the calls a test
// scripts (any presentation failure of a directive, or a removal that leaves the panel showing).
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/companion/mascot_overlay/presenting/mascot_overlay_presenting.hpp"

namespace wayfern::testing {

class RecordingMascotOverlayPresenter final : public MascotOverlayPresenting {
 public:
  // Made from the directive being applied, so that a test can fail a directive whose command it does
  // not know in advance.
  using ScriptedFailure = std::function<MascotOverlayPresentationFailure(const MascotOverlayDirective&)>;

  struct Attempt {
    MascotOverlayDirective directive;
    std::optional<MascotOverlayPresentationFailure> failure;
  };

  explicit RecordingMascotOverlayPresenter(SurfaceID surfaceID) : cursor_{std::move(surfaceID), std::nullopt} {}

  std::expected<void, MascotOverlayPresentationFailure> applyDirective(
      const MascotOverlayDirective& directive) override {
    auto admitted = admitMascotOverlayDirective(cursor_, displayed_, directive);
    if (!admitted) return record(directive, admitted.error());
    if (!directiveFailures_.empty()) {
      ScriptedFailure failure = std::move(directiveFailures_.front());
      directiveFailures_.pop_front();
      return record(directive, failure(directive));
    }
    cursor_ = *admitted;
    if (directive.visibility.isVisible()) {
      displayed_ = directive;
    } else {
      displayed_.reset();
    }
    attempts_.push_back({directive, std::nullopt});
    return {};
  }

  std::expected<void, MascotOverlayPresentationFailure> removeOverlay() override {
    ++removals_;
    if (!removalFailures_.empty()) {
      MascotOverlayPresentationFailure failure = std::move(removalFailures_.front());
      removalFailures_.pop_front();
      return std::unexpected(std::move(failure));
    }
    displayed_.reset();
    return {};
  }

  void setUserVisible(bool isUserVisible) override { userVisibleCalls_.push_back(isUserVisible); }
  void setContextMenuTitleProvider(ContextMenuTitleProvider provider) override { titleProvider_ = std::move(provider); }
  void setInteractionHandler(InteractionHandler handler) override { interactionHandler_ = std::move(handler); }

  // The next directives that pass the checks fail with these, one each, in order.
  void failNextDirective(ScriptedFailure failure) { directiveFailures_.push_back(std::move(failure)); }
  void failNextDirective(MascotOverlayPresentationFailure failure) {
    failNextDirective([failure](const MascotOverlayDirective&) { return failure; });
  }
  // The next removal fails with this and keeps what is displayed.
  void failNextRemoval(MascotOverlayPresentationFailure failure) { removalFailures_.push_back(std::move(failure)); }

  // What the panel reports: false when no handler is installed.
  bool interact(MascotOverlayInteraction interaction) const {
    if (!interactionHandler_) return false;
    interactionHandler_(interaction);
    return true;
  }
  std::optional<std::string> contextMenuTitle() const {
    return titleProvider_ ? std::optional<std::string>(titleProvider_()) : std::nullopt;
  }

  // Every directive handed over, with its failure if it had one.
  const std::vector<Attempt>& attempts() const { return attempts_; }
  // The directives applied successfully, in order.
  std::vector<MascotOverlayDirective> appliedDirectives() const {
    std::vector<MascotOverlayDirective> applied;
    for (const Attempt& attempt : attempts_) {
      if (!attempt.failure) applied.push_back(attempt.directive);
    }
    return applied;
  }
  // The visible directive a panel would show now.
  const std::optional<MascotOverlayDirective>& displayed() const { return displayed_; }
  int removals() const { return removals_; }
  const std::vector<bool>& userVisibleCalls() const { return userVisibleCalls_; }

 private:
  std::expected<void, MascotOverlayPresentationFailure> record(const MascotOverlayDirective& directive,
                                                               MascotOverlayPresentationFailure failure) {
    attempts_.push_back({directive, failure});
    return std::unexpected(std::move(failure));
  }

  SurfaceCommandCursor cursor_;
  std::optional<MascotOverlayDirective> displayed_;
  std::deque<ScriptedFailure> directiveFailures_;
  std::deque<MascotOverlayPresentationFailure> removalFailures_;
  std::vector<Attempt> attempts_;
  std::vector<bool> userVisibleCalls_;
  int removals_ = 0;
  InteractionHandler interactionHandler_;
  ContextMenuTitleProvider titleProvider_;
};

}  // namespace wayfern::testing
