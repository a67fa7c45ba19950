#include "app/home_settings/permission_guide/panel/macos_permission_guide_presenter.hpp"

#include <cmath>
#include <utility>

#include "app/home_settings/permission_guide/panel/permission_guide_frame_match.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

bool isUsableFrame(const AppKitGlobalRect& frame) {
  const GeometryRect& rect = frame.rawValue;
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height) &&
         rect.width > 0 && rect.height > 0;
}

}  // namespace

MacOSPermissionGuidePresenter::MacOSPermissionGuidePresenter(SurfaceID surfaceID, GtkWidget* content,
                                                             std::shared_ptr<void> contentOwner,
                                                             std::function<double()> topLeftReferenceMaxY)
    : cursor_{surfaceID, std::nullopt},
      content_(GTK_WIDGET(g_object_ref_sink(content))),
      contentOwner_(std::move(contentOwner)),
      topLeftReferenceMaxY_(std::move(topLeftReferenceMaxY)) {}

MacOSPermissionGuidePresenter::~MacOSPermissionGuidePresenter() {
  closePanel();
  contentOwner_.reset();
  g_object_unref(content_);
}

std::expected<void, PermissionGuidePresentationFailure> MacOSPermissionGuidePresenter::applyDirective(
    const PermissionGuideSurfaceDirective& directive) {
  auto admitted = admitPermissionGuideDirective(cursor_, directive);
  if (!admitted) return std::unexpected(std::move(admitted).error());
  const bool visible = std::holds_alternative<SurfaceVisibility::visible>(directive.visibility.value);
  auto applied = visible ? show(directive) : hide(directive);
  if (applied) cursor_ = std::move(*admitted);
  return applied;
}

std::expected<void, PermissionGuidePresentationFailure> MacOSPermissionGuidePresenter::makePanel(
    const PermissionGuideSurfaceDirective& directive) {
  // The frame is the directive's, whatever the content would ask: content taller than the panel (a
  // larger font) is clipped rather than growing the window past its place.
  // It never scrolls: no scroll pane, no bars for a screen reader.
  GtkWidget* clip = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_SCROLLED_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(clip), GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
  followScrollBarPolicy(clip);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(clip), content_);
  OwnedPanelOptions options;
  options.level = OwnedPanelLevel::floating;
  options.frame = directive.layout.frame;
  options.content = clip;
  options.topLeftReferenceMaxY = topLeftReferenceMaxY_;
  auto made = OwnedPanel::create(std::move(options));
  if (!made) {
    // No panel can show on this display: the guide learns it as a panel that did not become visible.
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(clip), nullptr);
    g_object_ref_sink(clip);
    g_object_unref(clip);
    return std::unexpected(PermissionGuidePresentationFailure::visibilityPostconditionMismatch{directive.commandID, true, false});
  }
  panel_ = std::move(*made);
  return {};
}

std::expected<void, PermissionGuidePresentationFailure> MacOSPermissionGuidePresenter::show(
    const PermissionGuideSurfaceDirective& directive) {
  if (!panel_) {
    if (auto made = makePanel(directive); !made) return made;
  }
  panel_->setLevel(OwnedPanelLevel::floating);
  const AppKitGlobalRect& frame = directive.layout.frame;
  if (isUsableFrame(frame)) {
    const std::optional<AppKitGlobalRect> current = panel_->read().frame;
    if (!current || current->rawValue.standardizedWidth() != frame.rawValue.standardizedWidth() ||
        current->rawValue.standardizedHeight() != frame.rawValue.standardizedHeight()) {
      panel_->setFrame(frame);
    } else if (*current != frame) {
      panel_->setFrameOrigin({{frame.rawValue.minX(), frame.rawValue.minY()}});
    }
  }
  panel_->orderFront();
  return checkPanel(directive, true);
}

std::expected<void, PermissionGuidePresentationFailure> MacOSPermissionGuidePresenter::hide(
    const PermissionGuideSurfaceDirective& directive) {
  if (!panel_) return std::unexpected(PermissionGuidePresentationFailure::panelMissingForHide{directive.commandID});
  panel_->orderOut();
  return checkPanel(directive, false);
}

std::expected<void, PermissionGuidePresentationFailure> MacOSPermissionGuidePresenter::checkPanel(
    const PermissionGuideSurfaceDirective& directive, bool visible) const {
  using Failure = PermissionGuidePresentationFailure;
  const OwnedPanelReading reading = panel_->read();
  const AppKitGlobalRect actual = reading.frame.value_or(AppKitGlobalRect{});
  if (!permissionGuideFramesMatch(directive.layout.frame, actual)) {
    return std::unexpected(Failure::framePostconditionMismatch{directive.commandID, directive.layout.frame, actual});
  }
  if (reading.isVisible != visible) {
    return std::unexpected(Failure::visibilityPostconditionMismatch{directive.commandID, visible, reading.isVisible});
  }
  if (reading.hasInputFocus || reading.isActiveWindow) return std::unexpected(Failure::panelBecameKeyOrMain{directive.commandID});
  return {};
}

void MacOSPermissionGuidePresenter::closePanel() {
  if (!panel_) return;
  // The content outlives the window: it is the presenter's until the presenter goes.
  auto* clip = GTK_SCROLLED_WINDOW(gtk_window_get_child(panel_->window()));
  gtk_scrolled_window_set_child(clip, nullptr);
  panel_->orderOut();
  panel_.reset();
}

}  // namespace wayfern
