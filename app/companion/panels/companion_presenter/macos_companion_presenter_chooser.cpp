#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"
#include "platform/desktop/gtk/gtk_window_chooser_listener.hpp"

namespace wayfern {

// The panel's file chooser is a window of ours over the target: while it is up, a floating panel would
// cover it, so the panel stays directly above the target; once it ended the panel takes the keyboard
// back, as the person left it. The presenter is held weakly; a panel no longer owned is not followed.
void MacOSCompanionPresenter::installChooserListener(MacOSCompanionPanel& panel) {
  // A chooser over a panel dismissed meanwhile ends unheard: a new panel has none.
  chooserOverPanel_ = false;
  const auto forOwned = [weak = std::weak_ptr<MacOSCompanionPresenter*>(self_), &panel](auto step) {
    return [weak, &panel, step] {
      const auto presenter = weak.lock();
      if (presenter && (*presenter)->ownedPanel() == &panel) ((**presenter).*step)();
    };
  };
  platform::setGtkWindowChooserListener(panel.window().window(),
                                        {.opened = forOwned(&MacOSCompanionPresenter::chooserOpened),
                                         .closed = forOwned(&MacOSCompanionPresenter::chooserClosed)});
}

void MacOSCompanionPresenter::chooserOpened() {
  chooserOverPanel_ = true;
  MacOSCompanionPanel& panel = *owned_->panel;
  // A refused level shows at the next re-assertion, which follows the chooser's end.
  if (desktopPanelLevel() == CompanionDesktopPanelLevel::floating) (void)applyLevelAndAppearance(panel, owned_->directive);
}

void MacOSCompanionPresenter::chooserClosed() {
  chooserOverPanel_ = false;
  MacOSCompanionPanel& panel = *owned_->panel;
  if (!panel.window().read().isVisible) return;
  if (panelFloats()) (void)applyLevelAndAppearance(panel, owned_->directive);
  // Refused, the keyboard stays where the chooser left it, and the person's next click gives it back.
  (void)focusPanelForDesktopInteraction();
}

}  // namespace wayfern
