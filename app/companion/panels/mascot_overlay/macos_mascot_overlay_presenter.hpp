#pragma once
// MacOSMascotOverlayPresenter: the only owner of the mascot overlay panel. It applies the coordinator's
// ordered directives to the panel (makes, moves, re-levels, shows and hides it) and checks the panel on
// the X server afterwards: its frame, level, pointer behaviour, desktop behaviour, visibility, and that
// it holds neither the input focus nor the active window. The person's wish to hide the mascot makes the
// displayed panel transparent and lets the pointer through it, without ordering it out.
// Main thread only.
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include "app/companion/mascot_overlay/presenting/mascot_overlay_presenting.hpp"
#include "app/owned_windows/macos_attached_surface_frame_committer.hpp"
#include "app/companion/panels/mascot_overlay/macos_mascot_overlay_panel.hpp"
#include "app/companion/panels/mascot_overlay/mascot_overlay_root_view.hpp"

namespace wayfern {

struct MascotOverlayPresenterConfiguration {
  SurfaceID surfaceID;
  double shadowPadding = 6;
  MascotOverlayRootViewMaking makeRootView;
  std::function<double()> topLeftReferenceMaxY;  // the primary display's maximum y
  OwnedWindowRegistry* registry = nullptr;       // the process's registry of our attached panels
  // The process's one; none moves the panel the ordinary way only.
  MacOSAttachedSurfaceFrameCommitter* frameCommitter = nullptr;
};

class MacOSMascotOverlayPresenter final : public MascotOverlayPresenting {
 public:
  explicit MacOSMascotOverlayPresenter(MascotOverlayPresenterConfiguration configuration);
  ~MacOSMascotOverlayPresenter() override;
  MacOSMascotOverlayPresenter(const MacOSMascotOverlayPresenter&) = delete;
  MacOSMascotOverlayPresenter& operator=(const MacOSMascotOverlayPresenter&) = delete;

  std::expected<void, MascotOverlayPresentationFailure> applyDirective(const MascotOverlayDirective& directive) override;
  std::expected<void, MascotOverlayPresentationFailure> removeOverlay() override;
  void setUserVisible(bool isUserVisible) override;
  void setContextMenuTitleProvider(ContextMenuTitleProvider provider) override;
  void setInteractionHandler(InteractionHandler handler) override { interactionHandler_ = std::move(handler); }

  // The displayed panel, or none.
  MacOSMascotOverlayPanel* displayedPanel() const { return displayed_ ? displayed_->panel.get() : nullptr; }
  const SurfaceCommandCursor& commandCursor() const { return commandCursor_; }

 private:
  struct DisplayedOverlay {
    std::unique_ptr<MacOSMascotOverlayPanel> panel;
    MascotOverlayDirective directive;
  };

  std::expected<void, MascotOverlayPresentationFailure> show(const MascotOverlayDirective& directive);
  std::expected<void, MascotOverlayPresentationFailure> hide(const MascotOverlayDirective& directive);
  std::expected<std::unique_ptr<MacOSMascotOverlayPanel>, MascotOverlayPresentationFailure> makePanel(
      const MascotOverlayDirective& directive);
  void applyUserVisibility(MacOSMascotOverlayPanel& panel, SurfaceInteractionIntent interaction) const;
  std::optional<MascotOverlayPresentationFailure> verifyShown(const MacOSMascotOverlayPanel& panel,
                                                              const MascotOverlayDirective& directive) const;

  MascotOverlayPresenterConfiguration configuration_;
  SurfaceCommandCursor commandCursor_;
  std::optional<DisplayedOverlay> displayed_;
  InteractionHandler interactionHandler_;
  ContextMenuTitleProvider contextMenuTitleProvider_;
  bool isUserVisible_ = true;
  // Held weakly by each panel's interaction function: a click after the presenter went is dropped.
  std::shared_ptr<MacOSMascotOverlayPresenter*> self_;
};

}  // namespace wayfern
