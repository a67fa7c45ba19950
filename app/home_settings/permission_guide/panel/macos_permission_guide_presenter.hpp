#pragma once
// MacOSPermissionGuidePresenter: the guide panel on the X11 desktop, one of our owned panels at the
// floating level: the window manager does not manage it, so it never takes the focus or activates the
// application, sits where it is put and keeps its frame exactly. It is made at the first visible
// directive, kept across hiding, moved and resized to each directive's frame (bottom-left global points)
// and read back from the X server after each change: frame within half a point, visibility, and neither
// the input focus nor the active window. The guide never moves with a window group: its moves are
// ordinary ones. Main thread only.
#include <functional>
#include <memory>

#include <gtk/gtk.h>

#include "app/owned_windows/owned_panel.hpp"
#include "app/home_settings/permission_guide/presenting/permission_guide_presenting.hpp"

namespace wayfern {

class MacOSPermissionGuidePresenter final : public PermissionGuidePresenting {
 public:
  // `content`: the panel's root widget, referenced until the presenter goes, with `contentOwner` (what
  // keeps its widgets' logic alive). `topLeftReferenceMaxY`: the primary display's maximum y, read at
  // each placement.
  MacOSPermissionGuidePresenter(SurfaceID surfaceID, GtkWidget* content, std::shared_ptr<void> contentOwner,
                                std::function<double()> topLeftReferenceMaxY);
  ~MacOSPermissionGuidePresenter() override;
  MacOSPermissionGuidePresenter(const MacOSPermissionGuidePresenter&) = delete;
  MacOSPermissionGuidePresenter& operator=(const MacOSPermissionGuidePresenter&) = delete;

  std::expected<void, PermissionGuidePresentationFailure> applyDirective(
      const PermissionGuideSurfaceDirective& directive) override;
  void closePanel() override;

  // The panel's window; none before the first visible directive and after `closePanel`.
  GtkWindow* panel() const { return panel_ ? panel_->window() : nullptr; }
  const OwnedPanel* ownedPanel() const { return panel_.get(); }

 private:
  std::expected<void, PermissionGuidePresentationFailure> show(const PermissionGuideSurfaceDirective& directive);
  std::expected<void, PermissionGuidePresentationFailure> hide(const PermissionGuideSurfaceDirective& directive);
  std::expected<void, PermissionGuidePresentationFailure> makePanel(const PermissionGuideSurfaceDirective& directive);
  // The frame, the visibility and the focus after a change, in that order.
  std::expected<void, PermissionGuidePresentationFailure> checkPanel(const PermissionGuideSurfaceDirective& directive,
                                                                     bool visible) const;

  SurfaceCommandCursor cursor_;
  GtkWidget* content_;
  std::shared_ptr<void> contentOwner_;
  std::function<double()> topLeftReferenceMaxY_;
  std::unique_ptr<OwnedPanel> panel_;
};

}  // namespace wayfern
