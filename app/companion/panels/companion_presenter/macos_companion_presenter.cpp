#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Failure = CompanionPresentationFailure;

// The presenter keeps the views alive between panels; a floating reference becomes its own.
// Re-assertion reads the window order through it whenever the panel's place is checked.
MacOSCompanionPresenterServices requireWindowOrdering(MacOSCompanionPresenterServices services) {
  if (services.windowOrderingSource == nullptr) {
    foundation::contractViolation("the companion presenter needs a window-ordering source to re-assert the panel's place");
  }
  return services;
}

GtkWidget* keptView(GtkWidget* view) {
  if (view != nullptr) g_object_ref_sink(view);
  return view;
}

void releaseView(GtkWidget* view) {
  if (view != nullptr) g_object_unref(view);
}

}  // namespace

MacOSCompanionPresenter::MacOSCompanionPresenter(MacOSCompanionPresenterConfiguration configuration)
    : surfaceID_(configuration.executionGate->scope().surfaceID),
      executionGate_(std::move(configuration.executionGate)),
      views_{keptView(configuration.views.header), keptView(configuration.views.content),
             keptView(configuration.views.overlay)},
      services_(requireWindowOrdering(std::move(configuration.services))),
      commandCursor_{surfaceID_, std::nullopt},
      self_(std::make_shared<MacOSCompanionPresenter*>(this)) {}

MacOSCompanionPresenter::~MacOSCompanionPresenter() {
  self_.reset();
  for (const auto& removeObserver : fullscreenNotificationObservers_) removeObserver();
  owned_.reset();
  releaseView(views_.header);
  releaseView(views_.content);
  releaseView(views_.overlay);
}

void MacOSCompanionPresenter::setInteractionHandler(std::function<void(const CompanionPanelInteraction&)> handler) {
  interactionHandler_ = std::move(handler);
}

CompanionPresentationStep MacOSCompanionPresenter::applyDirective(const CompanionSurfaceDirective& directive) {
  std::optional<CompanionWindowTarget> shownTarget;
  if (owned_) shownTarget = owned_->directive.target;
  auto advanced = admitCompanionDirective(directive, surfaceID_, *executionGate_, commandCursor_, shownTarget);
  if (!advanced) return std::unexpected(std::move(advanced).error());
  auto applied = directive.visibility.isVisible() ? showPanel(directive, CompanionPresentationMode::desktopAttachment)
                                                  : hidePanel(directive);
  if (!applied) return applied;
  commandCursor_ = std::move(*advanced);
  return {};
}

// An ordered-out X window takes no pointer at all, so nothing of its input region needs changing here:
// showing it again sets the region afresh.
CompanionPresentationStep MacOSCompanionPresenter::hidePanel(const CompanionSurfaceDirective& directive) {
  if (!owned_) return std::unexpected(Failure::visiblePanelMissing{directive.commandID});
  MacOSCompanionPanel& panel = *owned_->panel;
  panel.orderOut();
  if (panel.window().read().isVisible) {
    return std::unexpected(Failure::visibilityPostconditionMismatch{directive.commandID, false, true});
  }
  owned_->directive = directive;
  return {};
}

CompanionPresentationStep MacOSCompanionPresenter::closePanel(MacOSCompanionPanel& panel,
                                                              const SurfaceCommandID& commandID) {
  panel.orderOut();
  panel.close();
  if (panel.window().read().isVisible) {
    return std::unexpected(Failure::visibilityPostconditionMismatch{commandID, false, true});
  }
  return {};
}

void MacOSCompanionPresenter::relay(const CompanionPanelInteraction& interaction) const {
  if (interactionHandler_) interactionHandler_(interaction);
}

// Both callbacks live in the panel; the presenter is held weakly, and a panel that is no longer the owned
// one reports nothing.
void MacOSCompanionPresenter::installInteractionRelay(MacOSCompanionPanel& panel) {
  const auto reportFromOwned = [weak = std::weak_ptr<MacOSCompanionPresenter*>(self_), &panel](
                                   CompanionPanelInteraction interaction) {
    const auto presenter = weak.lock();
    if (!presenter) return;
    const MacOSCompanionPresenter& self = **presenter;
    if (self.ownedPanel() == &panel) self.relay(interaction);
  };
  panel.onInteraction = [reportFromOwned] { reportFromOwned(CompanionPanelInteraction::clicked{}); };
  panel.onKeyActivation = [reportFromOwned] { reportFromOwned(CompanionPanelInteraction::becameKey{}); };
}

}  // namespace wayfern
