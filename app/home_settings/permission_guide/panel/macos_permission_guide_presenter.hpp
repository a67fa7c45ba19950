#pragma once
// MacOSPermissionGuidePresenter: the guide panel on the X11 desktop. The panel is an undecorated window
// the window manager does not manage (override-redirect), so it never takes the focus or activates the
// application, sits where it is put without a round trip through the window manager, and keeps its frame
// exactly. It is made at the first visible directive and moved and resized to each directive's frame
// (bottom-left global points, flipped about the primary display's top; one point is one pixel).
// Main thread only.
#include <functional>
#include <memory>

#include <gtk/gtk.h>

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
  GtkWindow* panel() const { return panel_; }

 private:
  std::expected<void, PermissionGuidePresentationFailure> show(const PermissionGuideSurfaceDirective& directive);
  std::expected<void, PermissionGuidePresentationFailure> hide(const PermissionGuideSurfaceDirective& directive);
  void makePanel();

  SurfaceCommandCursor cursor_;
  GtkWidget* content_;
  std::shared_ptr<void> contentOwner_;
  std::function<double()> topLeftReferenceMaxY_;
  GtkWindow* panel_ = nullptr;
};

}  // namespace wayfern
